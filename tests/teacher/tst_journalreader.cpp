// Rebuilding runs from journals as real files hold them: damaged, mixed and re-saved ones.
#include "journal/journal.h"
#include "journal/journallines.h"
#include "journal/journaltext.h"
#include "journal/linegrammar.h"
#include "journal/windows1251.h"
#include "teacher/classsummary.h"
#include "teacher/journalreader.h"
#include "teacher/linesplitter.h"
#include "teacher/recordmatch.h"

#include "journal/runlog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray journal(const QStringList& lines, const QByteArray& lineEnd = "\r\n",
                   bool endsWithLineEnd = true)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bytes += encodeJournalText(lines.at(i));
        if (i + 1 < lines.size() || endsWithLineEnd)
            bytes += lineEnd;
    }
    return bytes;
}

QStringList header(const QString& surname, const QString& time = QStringLiteral("9:41:02"))
{
    const QString t = QStringLiteral(" //") + time;
    return {QString(39, QLatin1Char('*')) + t, QStringLiteral("Программа запущена.") + t,
            QStringLiteral("Фамилия: ") + surname + t, kJournalSeparator + t};
}

const QString kSep = kJournalSeparator + QStringLiteral(" //9:44:50");

QChar levelLetter(Level level)
{
    return QLatin1Char(level == Level::Easy ? 'E' : level == Level::Medium ? 'M' : 'H');
}

// "Surname@line: E1=5 M3=x H8=-", runs joined by " | "; '*' after the line marks an
// interleaved run, '?' a missing variant, 'x' not done, '-' no outcome.
QString describeRuns(const JournalReport& report)
{
    QStringList runs;
    for (const RunRecord& run : report.runs) {
        QString text = (run.hasSurname ? run.surname : QStringLiteral("<none>")) +
                       QLatin1Char('@') + QString::number(run.line);
        if (run.interleaved)
            text += QLatin1Char('*');
        text += QLatin1Char(':');
        for (const ExerciseRecord& e : run.exercises) {
            text += QLatin1Char(' ') + levelLetter(e.level) +
                    (e.variant ? QString::number(e.variant) : QStringLiteral("?")) +
                    QLatin1Char('=');
            text += e.outcome == Outcome::Graded    ? QString::number(e.grade)
                    : e.outcome == Outcome::NotDone ? QStringLiteral("x")
                                                    : QStringLiteral("-");
        }
        runs << text;
    }
    return runs.join(QStringLiteral(" | "));
}

// "6:U 9:O": line number and U(nknown), O(ut of place), T(orn), J(oined).
QString describeNotes(const JournalReport& report)
{
    QStringList notes;
    for (const JournalNote& note : report.notes) {
        const char* kind = note.kind == JournalNote::Kind::Unknown      ? "U"
                           : note.kind == JournalNote::Kind::OutOfPlace ? "O"
                           : note.kind == JournalNote::Kind::Torn       ? "T"
                                                                        : "J";
        notes << QString::number(note.line) + QLatin1Char(':') + QLatin1String(kind);
    }
    return notes.join(QLatin1Char(' '));
}

// A run record's lines for the journal lines of one run, as its trainer writes them: the header,
// then each exercise's start and its outcome.
QByteArray recordFor(const QStringList& lines, const QString& runId = QStringLiteral("r1"))
{
    QByteArray record;
    RunEvent event;
    event.runId = runId;
    event.at = QDateTime(QDate(2026, 12, 22), QTime(9, 41, 2), Qt::OffsetFromUTC, 3 * 3600);
    qsizetype i = 0;
    const auto take = [&](RunEventKind kind, qsizetype count) {
        event.kind = kind;
        ++event.sequence;
        event.journal = lines.mid(i, count);
        i += count;
        record += runEventLine(event);
    };
    event.surname = lines.value(2).mid(9, lines.value(2).lastIndexOf(QStringLiteral(" //")) - 9);
    take(RunEventKind::SignIn, 4);
    while (i + 1 < lines.size()) {
        const QString level = lines[i].mid(9).section(QLatin1Char(' '), 0, 0);
        for (Level l : kLevels) {
            if (journalLevelWord(l) == level)
                event.level = l;
        }
        event.variant = lines[i + 1].mid(9, 1).toInt();
        take(RunEventKind::Start, 2);
        if (i + 1 < lines.size()) {
            event.answers = QString(cellCount(event.level), QLatin1Char('0'));
            if (lines[i].startsWith(kJournalGradePrefix)) {
                event.grade = lines[i].mid(8, 1).toInt();
                take(RunEventKind::Check, 2);
            } else {
                take(RunEventKind::NotDone, 2);
            }
        }
    }
    return record;
}

void writeFile(const QString& path, const QByteArray& bytes,
               QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList exampleRun()
{
    return header(QStringLiteral("Примеров")) +
           QStringList{QStringLiteral("Уровень: Средний //9:41:15"),
                       QStringLiteral("Вариант: 3 //9:41:15"),
                       QStringLiteral("Оценка: 4 //9:44:50"),
                       kSep,
                       QStringLiteral("Уровень: Сложный //9:45:03"),
                       QStringLiteral("Вариант: 8 //9:45:03"),
                       QStringLiteral("Задание не выполнено. //9:46:31"),
                       kSep};
}

} // namespace

class TestJournalReader final : public QObject
{
    Q_OBJECT

private slots:
    void timeTextsSharedAsWritten_data();
    void timeTextsSharedAsWritten();
    void rebuildsRuns_data();
    void rebuildsRuns();
    void keepsTimesAndLineNumbers();
    void readsAJournalAnEditorSavedAsUtf8();
    void reportsAnUnreadableFile();
    void decodesEachLineOnItsOwn_data();
    void decodesEachLineOnItsOwn();
    void readsLongLinesInLinearTime_data();
    void readsLongLinesInLinearTime();
    void refusesAForgedGrade();
    void saysWhatIsWrongWithAFile_data();
    void saysWhatIsWrongWithAFile();
    void followsTheJournalAsItGrows();
    void takesARunWhoseRecordComesLate();
    void readsAReplacedJournalAfresh();
    void letsNoControlCharacterThrough();
    void marksExercisesWhoseOwnerIsAGuess();
    void summaryNamesTheRunsTheRecordLacks();
    void leavesOutTheRunsOfAnEarlierJournal();
    void keepsTheLinesFromBeforeTheRecord();
    void readsAJournalWhoseEncodingChanges_data();
    void readsAJournalWhoseEncodingChanges();
    void cutsLinesWhereverAChunkEnds_data();
    void cutsLinesWhereverAChunkEnds();
    void readsFixedLinesFromTheirBytesAsFromTheirText_data();
    void readsFixedLinesFromTheirBytesAsFromTheirText();
    void tellsTheTimeOfEachLineFromItsOwnBytes();
};

void TestJournalReader::timeTextsSharedAsWritten_data()
{
    QTest::addColumn<QStringList>("times");
    QTest::newRow("times of the day")
        << QStringList{"9:05:07", "09:05:07", "19:05:07", "0:00:00", "00:00:00", "23:59:59"};
    QTest::newRow("other texts") << QStringList{"24:00:00", "9:60:00", "9:05:60",   "9:5:07",
                                                "9:05:07 ", "x:05:07", "123:00:00", "9-05-07"};
}

// A time text is shared with the runs that show it, never swapped for another that reads as the
// same second.
void TestJournalReader::timeTextsSharedAsWritten()
{
    QFETCH(QStringList, times);
    reading::TimeTexts shared;
    for (int round = 0; round < 2; ++round) {
        for (const QString& time : times) {
            QCOMPARE(shared.share(time, true), time);
            QCOMPARE(shared.share(QStringLiteral("12:00:00"), true), QStringLiteral("12:00:00"));
            QCOMPARE(shared.share(time, false), time);
        }
    }
}

void TestJournalReader::rebuildsRuns_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("notes");

    const QString ivanova = QStringLiteral("Иванова");
    const QStringList second = header(ivanova, QStringLiteral("10:02:00")) +
                               QStringList{QStringLiteral("Уровень: Легкий //10:02:10"),
                                           QStringLiteral("Вариант: 1 //10:02:10")};
    const QString twoRuns = QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@13: E1=-");

    QTest::newRow("runs one after another") << journal(exampleRun() + second) << twoRuns << "";
    QTest::newRow("LF line ends") << journal(exampleRun() + second, "\n") << twoRuns << "";
    QTest::newRow("no line end after the last line")
        << journal(exampleRun() + second, "\r\n", false) << twoRuns << "18:T";
    QTest::newRow("empty file") << QByteArray() << ""
                                << "";

    QStringList tornTime = exampleRun().mid(0, 6);
    tornTime << QStringLiteral("Оценка: 4 //9:4");
    QTest::newRow("last line torn in its time")
        << journal(tornTime, "\r\n", false) << "Примеров@1: M3=4"
        << "7:T";
    QStringList tornMessage = exampleRun().mid(0, 6);
    tornMessage << QStringLiteral("Оцен");
    QTest::newRow("last line torn in its message")
        << journal(tornMessage, "\r\n", false) << "Примеров@1: M3=-"
        << "7:T";

    QStringList noTime = exampleRun();
    noTime[6] = QStringLiteral("Оценка: 5");
    noTime[2] = QStringLiteral("Фамилия: Примеров");
    QTest::newRow("lines without their time text") << journal(noTime) << "Примеров@1: M3=5 H8=x"
                                                   << "";

    QTest::newRow("surname holding the time mark")
        << journal(header(QStringLiteral("Петров //7б")) +
                   QStringList{QStringLiteral("Фамилия: Сидоров //7б"), kJournalSeparator})
        << "Петров //7б@1: | Сидоров //7б@5:"
        << "";

    QStringList unknown = exampleRun();
    unknown.insert(5, QStringLiteral("Привет, Маша! //9:41:20"));
    unknown.insert(7, QStringLiteral("Оценка: 7 //9:44:50"));
    unknown.insert(8, QStringLiteral("Вариант: 9 //9:44:50"));
    QTest::newRow("unknown lines, numbered") << journal(unknown) << "Примеров@1: M3=4 H8=x"
                                             << "6:U 8:U 9:U";

    QStringList outOfPlace{QStringLiteral("Оценка: 4 //8:00:00"), kSep};
    outOfPlace += exampleRun();
    outOfPlace << kSep << QStringLiteral("Вариант: 2 //9:50:00");
    QTest::newRow("trainer lines where no run expects them")
        << journal(outOfPlace) << "Примеров@3: M3=4 H8=x"
        << "1:O 2:O 15:O 16:O";

    QStringList twelveHour = header(QStringLiteral("Смит"), QStringLiteral("9:05:07 PM"));
    twelveHour << QStringLiteral("Уровень: Легкий //ДП 9:05:30")
               << QStringLiteral("Вариант: 4 //ДП 9:05:30")
               << QStringLiteral("Оценка: 3 //9.06.01");
    QTest::newRow("other regional time formats") << journal(twelveHour) << "Смит@1: E4=3"
                                                 << "";

    // A write cut short (a full disk), then the next run's header appended right after it.
    QStringList joined = exampleRun().mid(0, 6);
    QStringList next = header(ivanova, QStringLiteral("10:00:00"));
    joined << QStringLiteral("Оценка: 4 //9:4") + next.takeFirst();
    joined += next;
    joined << QStringLiteral("Уровень: Сложный //10:01:00")
           << QStringLiteral("Вариант: 2 //10:01:00");
    QTest::newRow("torn line continued by the next run")
        << journal(joined) << "Примеров@1: M3=4 | Иванова@7: H2=-"
        << "7:J";

    QStringList tornSurname = header(QStringLiteral("Ив")).mid(0, 2);
    tornSurname << QStringLiteral("Фамилия: Ив") + QString(39, QLatin1Char('*')) +
                       QStringLiteral(" //10:00:00");
    tornSurname += header(ivanova).mid(1);
    QTest::newRow("torn surname continued by the next run")
        << journal(tornSurname) << "Ив@1: | Иванова@3:"
        << "3:J";

    QStringList lostLines = header(QStringLiteral("Ким")).mid(1, 2);
    lostLines << QStringLiteral("Уровень: Легкий //9:42:00")
              << QStringLiteral("Оценка: 3 //9:43:00") << kSep
              << QStringLiteral("Уровень: Средний //9:44:00")
              << QStringLiteral("Вариант: 6 //9:44:00")
              << QStringLiteral("Задание не выполнено. //9:45:00")
              << QStringLiteral("Задание не выполнено. //9:45:09") << kSep;
    QTest::newRow("lines lost to failed writes") << journal(lostLines) << "Ким@1: E?=3 M6=x"
                                                 << "";

    QStringList noSurname = header(QStringLiteral("Орлов"));
    noSurname << QStringLiteral("Уровень: Легкий //9:42:00")
              << QStringLiteral("Вариант: 1 //9:42:00");
    noSurname << header(QString()).at(0) << header(QString()).at(3)
              << QStringLiteral("Уровень: Сложный //9:51:00")
              << QStringLiteral("Вариант: 2 //9:51:00");
    QTest::newRow("a header whose surname line failed")
        << journal(noSurname) << "Орлов@1: E1=- | <none>@7: H2=-"
        << "";

    QStringList stale = header(QStringLiteral("Орлов"));
    stale << QStringLiteral("Уровень: Легкий //9:42:00") << QStringLiteral("Вариант: 1 //9:42:00");
    stale += header(ivanova, QStringLiteral("9:50:00"));
    stale << QStringLiteral("Уровень: Средний //9:51:00") << QStringLiteral("Вариант: 2 //9:51:00")
          << QStringLiteral("Оценка: 5 //9:55:00") << kSep;
    QTest::newRow("a run ended during an exercise, then the next run")
        << journal(stale) << "Орлов@1: E1=- | Иванова@7: M2=5"
        << "";

    // Two computers signing in and working at once: each action's lines stay together, and the
    // first line of an action goes to the newest run that expects it.
    QStringList mixed = header(QStringLiteral("Антонов"));
    mixed += header(QStringLiteral("Борисова"));
    mixed << QStringLiteral("Уровень: Легкий //9:42:00") << QStringLiteral("Вариант: 2 //9:42:00")
          << QStringLiteral("Уровень: Сложный //9:42:05") << QStringLiteral("Вариант: 7 //9:42:05")
          << QStringLiteral("Оценка: 5 //9:44:00") << kSep
          << QStringLiteral("Задание не выполнено. //9:45:00") << kSep;
    QTest::newRow("two computers at once")
        << journal(mixed) << "Антонов@1*: H7=x | Борисова@5*: E2=5"
        << "";
}

void TestJournalReader::rebuildsRuns()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, runs);
    QFETCH(QString, notes);

    const JournalReport report = readJournal(bytes);
    QCOMPARE(describeRuns(report), runs);
    QCOMPARE(describeNotes(report), notes);
}

void TestJournalReader::keepsTimesAndLineNumbers()
{
    QStringList lines = exampleRun();
    lines.insert(10, QStringLiteral("мусор"));
    const JournalReport report = readJournal(journal(lines));

    QCOMPARE(report.lineCount, 13);
    QCOMPARE(report.runs.size(), 1);
    const RunRecord& run = report.runs.first();
    QCOMPARE(run.time, QStringLiteral("9:41:02"));
    QCOMPARE(run.exercises.size(), 2);
    QCOMPARE(run.exercises[0].line, 5);
    QCOMPARE(run.exercises[0].startTime, QStringLiteral("9:41:15"));
    QCOMPARE(run.exercises[0].endTime, QStringLiteral("9:44:50"));
    QCOMPARE(run.exercises[1].line, 9);
    QCOMPARE(run.exercises[1].endTime, QStringLiteral("9:46:31"));

    QCOMPARE(report.notes.size(), 1);
    QCOMPARE(report.notes[0].line, 11);
    QCOMPARE(report.notes[0].text, QStringLiteral("мусор"));
}

void TestJournalReader::readsAJournalAnEditorSavedAsUtf8()
{
    const QByteArray utf8 = exampleRun().join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    const QString expected = describeRuns(readJournal(journal(exampleRun())));
    QCOMPARE(expected, QStringLiteral("Примеров@1: M3=4 H8=x"));
    QCOMPARE(describeRuns(readJournal(utf8)), expected);
    QCOMPARE(describeRuns(readJournal("\xEF\xBB\xBF" + utf8)), expected);
}

void TestJournalReader::reportsAnUnreadableFile()
{
    JournalReport report;
    QString error;
    QVERIFY(!readJournalFile(QStringLiteral("/nonexistent/brelion.log"), report, error));
    QVERIFY(!error.isEmpty());
}

void TestJournalReader::decodesEachLineOnItsOwn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QStringList second = header(QStringLiteral("Иванова"), QStringLiteral("10:02:00")) +
                               QStringList{QStringLiteral("Уровень: Легкий //10:02:10"),
                                           QStringLiteral("Вариант: 1 //10:02:10")};
    const QByteArray utf8 = exampleRun().join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    const QString text = (exampleRun() + second).join(QStringLiteral("\r\n")) + "\r\n";
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        utf16le += char(u & 0xFF);
        utf16le += char(u >> 8);
        utf16be += char(u >> 8);
        utf16be += char(u & 0xFF);
    }
    QTest::newRow("Windows-1251") << journal(exampleRun() + second);
    QTest::newRow("saved as UTF-8 by an editor, then written again") << utf8 + journal(second);
    QTest::newRow("the same with a byte-order mark") << "\xEF\xBB\xBF" + utf8 + journal(second);
    QTest::newRow("Windows-1251, then a line saved as UTF-8")
        << journal(exampleRun()) + second.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    QTest::newRow("UTF-16, little-endian (Notepad's Unicode)") << utf16le;
    QTest::newRow("UTF-16, big-endian") << utf16be;
}

void TestJournalReader::decodesEachLineOnItsOwn()
{
    QFETCH(QByteArray, bytes);
    const JournalReport report = readJournal(bytes);
    QCOMPARE(describeRuns(report), QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@13: E1=-"));
    QCOMPARE(describeNotes(report), QString());
    QVERIFY(!report.notJournal);
}

void TestJournalReader::readsLongLinesInLinearTime_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QString>("before");
    // A pasted surname of stars: every place in it starts the header's stars.
    QTest::newRow("surname of stars") << "*" << kJournalSurnamePrefix;
    QTest::newRow("surname prefixes") << kJournalSurnamePrefix << QString();
    QTest::newRow("separators") << QStringLiteral("-=") << QString();
    QTest::newRow("level lines") << journalLevelLine(Level::Hard) << QStringLiteral("x");
    QTest::newRow("time marks") << QStringLiteral(" //9:41:02") << kJournalSurnamePrefix;
}

void TestJournalReader::readsLongLinesInLinearTime()
{
    QFETCH(QString, piece);
    QFETCH(QString, before);
    // The best of three readings of a line of n characters.
    const auto readingTime = [&](qsizetype n) {
        const QByteArray bytes = journal(header(QStringLiteral("Примеров")) +
                                         QStringList{before + piece.repeated(n / piece.size())});
        qint64 best = std::numeric_limits<qint64>::max();
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            const JournalReport report = readJournal(bytes);
            best = std::min(best, timer.nsecsElapsed());
            if (report.lineCount != 5)
                return qint64(-1);
        }
        return best;
    };
    const qint64 shorter = readingTime(200000);
    const qint64 longer = readingTime(2000000);
    QVERIFY(shorter > 0 && longer > 0);
    // Ten times the line: about ten times the time, where a search inside the line for every
    // place it could start takes a hundred (a line of 300,000 stars took half a minute so).
    QVERIFY2(longer < 30 * shorter, qPrintable(QStringLiteral("200,000: %1 ms, 2,000,000: %2 ms")
                                                   .arg(shorter / 1e6)
                                                   .arg(longer / 1e6)));
}

void TestJournalReader::refusesAForgedGrade()
{
    // The surname typed is the header's stars and a grade line, as if a line had been cut short.
    const QString forged = kJournalStars + QStringLiteral("Оценка: 5");
    const QStringList lines =
        header(forged) + QStringList{QStringLiteral("Уровень: Легкий //9:42:00"),
                                     QStringLiteral("Вариант: 2 //9:42:00")};
    const JournalReport rebuilt = readJournal(journal(lines));
    QCOMPARE(describeRuns(rebuilt), QStringLiteral("<none>@1: E2=-"));
    QCOMPARE(describeNotes(rebuilt), QStringLiteral("3:U"));

    // The run record says who wrote the line: the pupil with that surname, and no grade.
    const JournalReport exact = readJournal(journal(lines), recordFor(lines));
    QCOMPARE(describeRuns(exact), forged + QStringLiteral("@1: E2=-"));
    QCOMPARE(describeNotes(exact), QString());
    QVERIFY(!exact.runs[0].rebuilt);
}

void TestJournalReader::saysWhatIsWrongWithAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // empty: read, but not a journal
    QTest::newRow("sparse file of a terabyte") << "sparse-huge"
                                               << "слишком велик";
    QTest::newRow("sparse file of 64 MB") << "sparse"
                                          << "";
    QTest::newRow("a picture") << "picture"
                               << "";
    QTest::newRow("random bytes") << "random"
                                  << "";
    QTest::newRow("a folder") << "folder"
                              << "не обычный файл";
    QTest::newRow("no file") << "missing"
                             << "не найден";
}

void TestJournalReader::saysWhatIsWrongWithAFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brelion.log"));
    if (kind == QLatin1String("sparse-huge") || kind == QLatin1String("sparse")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kind == QLatin1String("sparse") ? qint64(64) << 20 : qint64(1) << 40));
    } else if (kind == QLatin1String("picture")) {
        QImage image(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                image.setPixel(x, y, qRgb(x, y, x ^ y));
        QVERIFY(image.save(path, "PNG"));
    } else if (kind == QLatin1String("random")) {
        QByteArray bytes(3 << 20, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char& c : bytes)
            c = char(random.bounded(256));
        writeFile(path, bytes);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    }
    JournalReader reader(path);
    QString text;
    QElapsedTimer timer;
    timer.start();
    const bool read = reader.update(text);
    QVERIFY2(timer.elapsed() < 10000, "a file that is no journal is given up on early");
    if (!error.isEmpty()) {
        QVERIFY(!read);
        QVERIFY2(text.contains(error), qPrintable(text));
        return;
    }
    QVERIFY2(read, qPrintable(text));
    const JournalReport report = reader.report();
    QVERIFY(report.notJournal);
    QVERIFY(report.runs.isEmpty());
    QVERIFY(report.notes.size() <= kNotesKept);
    for (const JournalNote& note : report.notes)
        QVERIFY(note.text.size() <= kNoteTextLimit);
}

void TestJournalReader::followsTheJournalAsItGrows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brelion.log"));
    const QStringList second = header(QStringLiteral("Иванова"), QStringLiteral("10:02:00")) +
                               QStringList{QStringLiteral("Уровень: Легкий //10:02:10"),
                                           QStringLiteral("Вариант: 1 //10:02:10"),
                                           QStringLiteral("Оценка: 3 //10:05:00")};
    const QByteArray first = journal(exampleRun());
    // The second run's last line is still being written.
    const QByteArray rest = journal(second).chopped(3); // "0\r\n"
    writeFile(path, first);
    JournalReader reader(path);
    QList<qint64> done;
    reader.setProgress([&done](qint64 at, qint64) { done << at; });
    QString error;
    QVERIFY(reader.update(error));
    QCOMPARE(describeRuns(reader.report()), QStringLiteral("Примеров@1: M3=4 H8=x"));

    writeFile(path, rest, QIODevice::Append);
    done.clear();
    QVERIFY(reader.update(error));
    // Only the new bytes were read.
    QCOMPARE(done, QList<qint64>{first.size() + rest.size()});
    QCOMPARE(describeRuns(reader.report()), describeRuns(readJournal(first + rest)));
    QCOMPARE(describeRuns(reader.report()),
             QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@13: E1=3"));
    QCOMPARE(describeNotes(reader.report()), QStringLiteral("19:T"));

    // The line is finished: it is no longer torn, and nothing is taken twice.
    writeFile(path, "0\r\n" + journal({kJournalSeparator + QStringLiteral(" //10:05:00")}),
              QIODevice::Append);
    QVERIFY(reader.update(error));
    QCOMPARE(describeRuns(reader.report()),
             QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@13: E1=3"));
    QCOMPARE(describeNotes(reader.report()), QString());
    QCOMPARE(reader.report().lineCount, 20);
    QCOMPARE(reader.report().runs[1].exercises[0].endTime, QStringLiteral("10:05:00"));
}

void TestJournalReader::takesARunWhoseRecordComesLate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brelion.log"));
    const QStringList lines = exampleRun();
    // Two computers signed in before either worked: only the record can tell whose lines these are.
    const QStringList other = header(QStringLiteral("Иванова"), QStringLiteral("9:41:03"));
    writeFile(path, journal(lines.mid(0, 4) + other + lines.mid(4)));
    writeFile(runRecordPathFor(path), recordFor(other, QStringLiteral("r2")));
    JournalReader reader(path);
    QString error;
    QVERIFY(reader.update(error));
    // The trainer of the first run has written its journal lines, not yet its record line.
    QCOMPARE(reader.report().rebuiltRuns(), 1);
    writeFile(runRecordPathFor(path), recordFor(lines), QIODevice::Append);
    QVERIFY(reader.update(error));
    const JournalReport report = reader.report();
    QCOMPARE(describeRuns(report), QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@5:"));
    QCOMPARE(report.rebuiltRuns(), 0);
    QCOMPARE(report.guessedExercises(), 0);
    QCOMPARE(describeNotes(report), QString());
}

void TestJournalReader::readsAReplacedJournalAfresh()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brelion.log"));
    writeFile(path, journal(exampleRun() + header(QStringLiteral("Иванова"))));
    JournalReader reader(path);
    QString error;
    QVERIFY(reader.update(error));
    QCOMPARE(reader.report().runs.size(), 2);
    // The teacher started a new journal: shorter, and another beginning.
    writeFile(path, journal(header(QStringLiteral("Сидоров"))));
    QVERIFY(reader.update(error));
    QCOMPARE(describeRuns(reader.report()), QStringLiteral("Сидоров@1:"));
}

void TestJournalReader::letsNoControlCharacterThrough()
{
    // Written by an older trainer or into the file by hand (the trainer now writes control
    // characters as blanks): escape sequences, a bell, a right-to-left override that would show
    // the text reversed.
    const QByteArray bytes = journal(header(QStringLiteral("Ив{ESC}[31mанов{BEL}")))
                                 .replace("{ESC}", "\x1B")
                                 .replace("{BEL}", "\a") +
                             QStringLiteral("Фамилия: \u202Eвонави //9:41:02\r\n").toUtf8() +
                             "\x1B]0;title\x07\r\n"
                             // Windows-1251 has no letter for 0x98: converters make it U+0098.
                             "\xC8\x98\xC8\r\n";
    const JournalReport report = readJournal(bytes);
    QCOMPARE(report.runs.size(), 2);
    QCOMPARE(report.runs[0].surname, QStringLiteral("Ив\uFFFD[31mанов\uFFFD"));
    QCOMPARE(report.runs[1].surname, QStringLiteral("\uFFFDвонави"));
    QCOMPARE(report.notes.size(), 2);
    QCOMPARE(report.notes[0].text, QStringLiteral("\uFFFD]0;title\uFFFD"));
    QCOMPARE(report.notes[1].text, QStringLiteral("И\uFFFDИ"));
}

void TestJournalReader::marksExercisesWhoseOwnerIsAGuess()
{
    const auto guessed = [](const JournalReport& report) {
        QStringList marks;
        for (const RunRecord& run : report.runs)
            marks << QString::number(run.guessedExercises());
        return marks.join(QLatin1Char(' '));
    };
    const QStringList first = exampleRun();
    const QStringList second = header(QStringLiteral("Иванова"), QStringLiteral("10:02:00")) +
                               QStringList{QStringLiteral("Уровень: Легкий //10:02:10"),
                                           QStringLiteral("Вариант: 1 //10:02:10")};
    // One computer after another: the runs do not overlap in time, nothing is a guess.
    QCOMPARE(guessed(readJournal(journal(first + second))), QStringLiteral("0 0"));
    // Both signed in, then worked: the journal cannot tell whose any exercise is.
    QCOMPARE(guessed(readJournal(journal(first.mid(0, 4) + second.mid(0, 4) + first.mid(4)))),
             QStringLiteral("0 2"));
    // The first pupil is left with no exercise, and that zero is a guess as well.
    const JournalReport overlapping =
        readJournal(journal(first.mid(0, 4) + second.mid(0, 4) + first.mid(4)));
    QVERIFY(overlapping.runs[0].guessed());
    QVERIFY(!readJournal(journal(first + second)).runs[0].guessed());
    // The record has both runs: nothing is a guess.
    const QByteArray both =
        journal(first.mid(0, 4) + second.mid(0, 4) + first.mid(4) + second.mid(4));
    const JournalReport exact =
        readJournal(both, recordFor(first) + recordFor(second, QStringLiteral("r2")));
    QCOMPARE(guessed(exact), QStringLiteral("0 0"));
    QCOMPARE(describeRuns(exact), QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@5: E1=-"));
    QCOMPARE(exact.rebuiltRuns(), 0);
}

void TestJournalReader::summaryNamesTheRunsTheRecordLacks()
{
    const QStringList second = header(QStringLiteral("Иванова"), QStringLiteral("10:02:00")) +
                               QStringList{QStringLiteral("Уровень: Легкий //10:02:10"),
                                           QStringLiteral("Вариант: 1 //10:02:10")};
    // The second trainer's record lines were lost.
    const JournalReport report =
        readJournal(journal(exampleRun() + second), recordFor(exampleRun()));
    const QString text = summaryText(QStringLiteral("brelion.log"), report, summarize(report));
    QVERIFY2(text.contains(QStringLiteral("Восстановлено по журналу: запусков 1; заданий, чей "
                                          "ученик под вопросом: 0.\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Запуски, которых нет в записи о запусках:\n"
                                          "  строка 13, 10:02:00: Иванова\n")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("  Иванова: запусков 1, начато 1, с оценкой 0, не "
                                         "выполнено 0, без итога 1; по журналу: запусков 1")));
    QVERIFY(!text.contains(QStringLiteral("Примеров: запусков 1, начато 2, с оценкой 1, не "
                                          "выполнено 1, без итога 0; по журналу")));
}

void TestJournalReader::leavesOutTheRunsOfAnEarlierJournal()
{
    // The old journal was moved away, its record left behind; a new run began at the same time
    // of day, so its first two lines read exactly like the old run's.
    const QStringList earlier = exampleRun();
    const QStringList now =
        header(QStringLiteral("Иванова")) + QStringList{QStringLiteral("Уровень: Легкий //9:50:00"),
                                                        QStringLiteral("Вариант: 6 //9:50:00")};
    const JournalReport report =
        readJournal(journal(now), recordFor(earlier) + recordFor(now, QStringLiteral("r2")));
    QCOMPARE(report.runs.size(), 1);
    QCOMPARE(report.runs[0].surname, QStringLiteral("Иванова"));
    QCOMPARE(report.runs[0].exercises.size(), 1);
    QCOMPARE(report.runs[0].exercises[0].variant, 6);
    QVERIFY(!report.runs[0].rebuilt);
    QCOMPARE(describeNotes(report), QString());
}

void TestJournalReader::keepsTheLinesFromBeforeTheRecord()
{
    // A journal of the days before the upgrade, then a day with the record. The new day's lines
    // read exactly like old ones written at the same times of day.
    QStringList today = exampleRun();
    today[2] = QStringLiteral("Фамилия: Иванова //9:41:02");
    const QStringList before = exampleRun() + exampleRun();
    const JournalReport report = readJournal(journal(before + today), recordFor(today));
    QCOMPARE(
        describeRuns(report),
        QStringLiteral("Примеров@1: M3=4 H8=x | Примеров@13: M3=4 H8=x | Иванова@25: M3=4 H8=x"));
    QCOMPARE(describeNotes(report), QString());
    QCOMPARE(report.rebuiltRuns(), 2);
    QVERIFY(!report.runs[2].rebuilt);
}

void TestJournalReader::readsAJournalWhoseEncodingChanges_data()
{
    QTest::addColumn<QByteArray>("before");
    const QString text = exampleRun().join(QStringLiteral("\r\n"));
    const auto utf16 = [&text](bool bigEndian, bool mark) {
        QByteArray bytes;
        if (mark)
            bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const QChar c : text + QStringLiteral("\r\n")) {
            const char high = static_cast<char>(c.unicode() >> 8);
            const char low = static_cast<char>(c.unicode() & 0xFF);
            bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                               : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return bytes;
    };
    QTest::newRow("UTF-16 with its mark") << utf16(false, true);
    QTest::newRow("UTF-16 without its mark") << utf16(false, false);
    QTest::newRow("UTF-16, big-endian") << utf16(true, true);
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + (text + "\r\n").toUtf8();
}

void TestJournalReader::readsAJournalWhoseEncodingChanges()
{
    // An editor saved the journal again part-way, and the trainers went on appending theirs.
    QFETCH(QByteArray, before);
    QStringList after = exampleRun();
    after[2] = QStringLiteral("Фамилия: Иванова //9:41:02");
    const JournalReport report = readJournal(before + journal(after));
    QCOMPARE(describeRuns(report), QStringLiteral("Примеров@1: M3=4 H8=x | Иванова@13: M3=4 H8=x"));
    QCOMPARE(describeNotes(report), QString());
}

namespace {

QByteArray utf16Bytes(const QString& text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xFF);
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                           : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

// Every line the splitter hands on, "!" before one too long, then "pending: " and the last line
// as it stands.
QStringList splitInto(const QList<QByteArrayView>& chunks)
{
    reading::LineSplitter splitter;
    QStringList lines;
    for (const QByteArrayView chunk : chunks) {
        splitter.feed(chunk, [&lines](const reading::SplitLine& line, bool tooLong) {
            lines << (tooLong ? QStringLiteral("!") : QString()) + line.text().toString();
        });
    }
    lines << QStringLiteral("pending: ") + splitter.pendingLine();
    return lines;
}

} // namespace

void TestJournalReader::cutsLinesWhereverAChunkEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    // U+010A and U+0A0D hold a line-end byte in a code unit that is not a line end.
    const QString tricky = QStringLiteral("Фамилия: \u010A\u0A0D\u0D0A //9:41:02");
    QByteArray mixed = journal({kSep}) + "\xFF\xFE" + utf16Bytes(tricky + "\r\n", false) +
                       utf16Bytes(kSep + "\r\n", false) + "\xFE\xFF" +
                       utf16Bytes(tricky + "\r\n", true) + "\xEF\xBB\xBF" +
                       QStringLiteral("Фамилия: Ёлкина //9:41:02\r\n").toUtf8() +
                       journal({QStringLiteral("Оценка: 5 //9:44:50")}) + "\r\n" +
                       encodeJournalText(QStringLiteral("Фамилия: Пет"));
    QTest::newRow("Windows-1251, UTF-16 with and without its mark, UTF-8, a last line unfinished")
        << mixed
        << QStringList{kSep,
                       tricky,
                       kSep,
                       tricky,
                       QStringLiteral("Фамилия: Ёлкина //9:41:02"),
                       QStringLiteral("Оценка: 5 //9:44:50"),
                       QString(),
                       QStringLiteral("pending: Фамилия: Пет")};
    // The last line's line end is an LF whose zero byte is still to come.
    QTest::newRow("UTF-16 line end cut after its LF")
        << QByteArray("\xFF\xFE") + utf16Bytes(kSep + "\r\n", false).chopped(1)
        << QStringList{QStringLiteral("pending: ") + kSep};
    const QByteArray longLine(reading::kMaxLineBytes + 10, 'x');
    QTest::newRow("a line too long between two short ones")
        << journal({kSep}) + longLine + "\r\n" + journal({kSep})
        << QStringList{kSep, QLatin1Char('!') + QString(kNoteTextLimit, QLatin1Char('x')), kSep,
                       QStringLiteral("pending: ")};
}

void TestJournalReader::cutsLinesWhereverAChunkEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QCOMPARE(splitInto({bytes}), expected);
    // Cut in two at every byte of the short journals, at every thousandth of the long one.
    const qsizetype step = bytes.size() > 4096 ? 997 : 1;
    for (qsizetype at = 0; at <= bytes.size(); at += step) {
        const QByteArrayView all(bytes);
        QCOMPARE(splitInto({all.first(at), all.sliced(at)}), expected);
    }
    // And in pieces of a few bytes each, so that a line spans several of them.
    for (const qsizetype size : {qsizetype(1), qsizetype(3), qsizetype(5)}) {
        if (bytes.size() > 4096)
            break;
        QList<QByteArrayView> pieces;
        for (qsizetype at = 0; at < bytes.size(); at += size)
            pieces << QByteArrayView(bytes).sliced(at, std::min(size, bytes.size() - at));
        QCOMPARE(splitInto(pieces), expected);
    }
}

void TestJournalReader::readsFixedLinesFromTheirBytesAsFromTheirText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fromBytes"); // read without decoding the line
    const auto cp = [](const QString& text) { return encodeWindows1251(text); };
    QTest::newRow("grade") << cp(QStringLiteral("Оценка: 5 //9:44:50")) << true;
    QTest::newRow("stars") << cp(QString(39, QLatin1Char('*')) + " //9:41:02") << true;
    QTest::newRow("separator") << cp(kSep) << true;
    QTest::newRow("started") << cp(QStringLiteral("Программа запущена. //9:41:02")) << true;
    QTest::newRow("not done") << cp(QStringLiteral("Задание не выполнено. //9:41:02")) << true;
    QTest::newRow("level") << cp(QStringLiteral("Уровень: Сложный //9:41:02")) << true;
    QTest::newRow("variant") << cp(QStringLiteral("Вариант: 8 //9:41:02")) << true;
    // Every one of the trainer's messages that ends in its own byte, each found among those of
    // its length and last byte.
    const QString at = QStringLiteral(" //9:41:02");
    for (const Level level : kLevels)
        QTest::addRow("level %d", int(level)) << cp(journalLevelLine(level) + at) << true;
    for (int variant = 1; variant <= kVariantCount; ++variant)
        QTest::addRow("variant %d", variant) << cp(journalVariantLine(variant) + at) << true;
    for (int grade = 2; grade <= 5; ++grade)
        QTest::addRow("grade %d", grade) << cp(journalGradeLine(grade) + at) << true;
    QTest::newRow("a message's length and last byte, another text")
        << cp(QStringLiteral("Оценкa: 5 //9:44:50")) << false; // a Latin "a"
    QTest::newRow("12-hour time") << cp(QStringLiteral("Оценка: 3 //9:44:50 PM")) << true;
    QTest::newRow("hours with their zero") << cp(QStringLiteral("Оценка: 3 //09:44:50")) << true;
    QTest::newRow("last second") << cp(QStringLiteral("Оценка: 3 //23:59:59")) << true;
    QTest::newRow("marker before the time") << cp(QStringLiteral("Оценка: 3 //AM 9:44:50")) << true;
    QTest::newRow("a time mark in the message")
        << cp(QStringLiteral("Оценка: 5 // //9:44:50")) << false;
    QTest::newRow("Cyrillic marker") << cp(QStringLiteral("Оценка: 5 //9:44:50 ПП")) << false;
    QTest::newRow("UTF-8 marker after an ASCII message")
        << (kSep + QStringLiteral(" ПП")).toUtf8() << false;
    QTest::newRow("no time") << cp(QStringLiteral("Оценка: 5")) << false;
    QTest::newRow("not a time") << cp(QStringLiteral("Оценка: 5 //9:4")) << false;
    QTest::newRow("control in the time")
        << cp(QStringLiteral("Оценка: 5 //9:44:50")) + "\x1B" << false;
    QTest::newRow("surname") << cp(QStringLiteral("Фамилия: Иванов //9:41:02")) << false;
    QTest::newRow("variant the trainer has not")
        << cp(QStringLiteral("Вариант: 9 //9:41:02")) << false;
    QTest::newRow("text before the message") << cp(QStringLiteral("xОценка: 5 //9:44:50")) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// Read from its bytes, a line gives the event its decoded text gives, or is left to the text.
void TestJournalReader::readsFixedLinesFromTheirBytesAsFromTheirText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fromBytes);
    reading::LineTime time;
    const std::optional<reading::Event> fast = reading::readFixedLine(bytes, time);
    QCOMPARE(fast.has_value(), fromBytes);
    // Again, with the time told already, as the next line of the same second is read.
    const std::optional<reading::Event> again = reading::readFixedLine(bytes, time);
    QCOMPARE(again.has_value(), fromBytes);
    if (!fast)
        return;
    QCOMPARE(again->kind, fast->kind);
    QCOMPARE(again->timeText.toString(), fast->timeText.toString());
    const QString text = decodeJournalLine(bytes);
    const std::optional<reading::Event> slow = reading::readLine(text, false);
    QVERIFY(slow);
    QCOMPARE(fast->kind, slow->kind);
    QCOMPARE(fast->level, slow->level);
    QCOMPARE(fast->number, slow->number);
    QCOMPARE(fast->surname, slow->surname);
    QCOMPARE(fast->timeText.toString(), slow->timeText.toString());
    QCOMPARE(fast->second, slow->second);
    QCOMPARE(again->second, fast->second);
}

// The time told for one line, and its second of the day, is kept for the next only where the
// next ends in the same time after a time mark of its own.
void TestJournalReader::tellsTheTimeOfEachLineFromItsOwnBytes()
{
    reading::LineTime time;
    const auto read = [&time](const QByteArray& line) {
        const std::optional<reading::Event> event = reading::readFixedLine(line, time);
        return event ? QString::number(event->number) + QLatin1Char('@') +
                           event->timeText.toString() + QLatin1Char('#') +
                           QString::number(event->second)
                     : QStringLiteral("-");
    };
    const auto cp = [](const char16_t* text) {
        return encodeWindows1251(QString::fromUtf16(text));
    };
    // Read in this order: each line after the time the ones before it told.
    const std::pair<QByteArray, QString> steps[] = {
        {cp(u"Оценка: 5 //9:44:50"), QStringLiteral("5@9:44:50#35090")},
        {cp(u"Оценка: 5 //9:44:5x"), QStringLiteral("-")},
        {cp(u"Оценка: 4 //9:44:5x"), QStringLiteral("-")},
        {cp(u"Оценка: 4 //9:44:51"), QStringLiteral("4@9:44:51#35091")},
        {cp(u"Оценка: 3 //9:44:51"), QStringLiteral("3@9:44:51#35091")},
        {cp(u"Оценка: 3 //9:44:ПП"), QStringLiteral("-")},
        {cp(u"Оценка: 3 //9:44:51"), QStringLiteral("3@9:44:51#35091")},
        // The same time's bytes after another than the mark: a longer time that ends alike.
        {cp(u"Оценка: 2 //19:44:51"), QStringLiteral("2@19:44:51#71091")},
        {cp(u"Оценка: 2 //19:44:51"), QStringLiteral("2@19:44:51#71091")},
        // A time with a control between two lines of the same time: the second is told anew.
        {cp(u"Оценка: 2 //19:44:51") + "\x01", QStringLiteral("-")},
        {cp(u"Оценка: 2 //19:44:51"), QStringLiteral("2@19:44:51#71091")},
        // A time of another regional setting, or of hours the trainer writes without their
        // zero, is a time with no second of its own: only the trainer's own text stands for it.
        {cp(u"Оценка: 4 //09:44:51"), QStringLiteral("4@09:44:51#-1")},
        {cp(u"Оценка: 4 //24:00:00"), QStringLiteral("4@24:00:00#-1")},
        {cp(u"Оценка: 4 //23:59:59"), QStringLiteral("4@23:59:59#86399")},
        {cp(u"Оценка: 4 //9:44:51 PM"), QStringLiteral("4@9:44:51 PM#-1")},
        {cp(u"Оценка: 5 //9:44:51 PM"), QStringLiteral("5@9:44:51 PM#-1")},
        {cp(u"Оценка: 5 //9:44:51"), QStringLiteral("5@9:44:51#35091")},
    };
    for (const auto& [line, expected] : steps)
        QCOMPARE(read(line), expected);
}

QTEST_GUILESS_MAIN(TestJournalReader)
#include "tst_journalreader.moc"
