#include "teacher/journalreader.h"

#include <QFile>

#include <algorithm>
#include <utility>

int RunRecord::guessedExercises() const
{
    int count = 0;
    for (const ExerciseRecord& exercise : exercises) {
        if (interleaved || exercise.ownerGuessed)
            ++count;
    }
    return count;
}

int JournalReport::rebuiltRuns() const
{
    return static_cast<int>(
        std::count_if(runs.cbegin(), runs.cend(), [](const RunRecord& r) { return r.rebuilt; }));
}

int JournalReport::guessedExercises() const
{
    int count = 0;
    for (const RunRecord& run : runs)
        count += run.guessedExercises();
    return count;
}

QString noteKindText(JournalNote::Kind kind)
{
    switch (kind) {
    case JournalNote::Kind::Unknown:
        return QStringLiteral("неизвестная строка");
    case JournalNote::Kind::OutOfPlace:
        return QStringLiteral("строка не на своём месте");
    case JournalNote::Kind::Torn:
        return QStringLiteral("оборванная последняя строка");
    case JournalNote::Kind::Joined:
        return QStringLiteral("две строки слиты в одну");
    case JournalNote::Kind::TooLong:
        return QStringLiteral("слишком длинная строка");
    }
    return {};
}

quint32 RunRecord::allDoubts() const
{
    quint32 doubts = this->doubts;
    for (const ExerciseRecord& exercise : exercises)
        doubts |= exercise.doubts;
    return doubts;
}

QStringList doubtReasons(quint32 doubts)
{
    static const std::pair<Doubt, const char*> reasons[] = {
        {DoubtGradeNotEarned, "оценка не следует из ответов"},
        {DoubtSecondCheck, "вторая проверка одного задания"},
        {DoubtSequence, "нарушен порядок записей запуска"},
        {DoubtSignInAgain, "повторный вход в одном запуске"},
        {DoubtNoJournalLines, "в журнале нет ни одной строки запуска"},
        {DoubtLinesMissing, "в журнале нет части строк запуска"},
        {DoubtGradeDisagrees, "оценка в журнале другая"},
        {DoubtChainBroken, "подпись записи нарушена"},
        {DoubtOrphanEvent, "итог задания без его начала"},
        {DoubtIdElsewhere, "тот же запуск в другом журнале с другими заданиями"},
    };
    QStringList texts;
    for (const auto& [bit, text] : reasons) {
        if (doubts & bit)
            texts << QString::fromUtf8(text);
    }
    return texts;
}

QString recordKeyPath()
{
    return QStringLiteral(BRELION_RECORD_KEY);
}

std::optional<QByteArray> readRecordKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The key is 32 bytes; anything much longer is not a key file.
    QByteArray key = file.read(4096);
    if (key.isEmpty() || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return key;
}
