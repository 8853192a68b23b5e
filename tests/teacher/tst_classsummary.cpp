// The class table built from the runs, and its CSV for spreadsheets with Russian settings.
#include "journal/journal.h"
#include "teacher/classsummary.h"

#include <QTest>

namespace {

// A journal of lines without times: the reader takes them as they are.
JournalReport read(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += encodeJournalText(line) + "\r\n";
    return readJournal(bytes);
}

QStringList run(const QString& surname, const QStringList& exercises)
{
    QStringList lines{QString(39, QLatin1Char('*')), QStringLiteral("Программа запущена."),
                      QStringLiteral("Фамилия: ") + surname, kJournalSeparator};
    // "E1=5", "M3=x" (not done), "H8=-" (no outcome)
    for (const QString& e : exercises) {
        const QChar level = e.at(0);
        lines << QStringLiteral("Уровень: ") + (level == QLatin1Char('E') ? QStringLiteral("Легкий")
                                                : level == QLatin1Char('M')
                                                    ? QStringLiteral("Средний")
                                                    : QStringLiteral("Сложный"))
              << QStringLiteral("Вариант: ") + e.at(1);
        const QChar outcome = e.at(3);
        if (outcome == QLatin1Char('x'))
            lines << QStringLiteral("Задание не выполнено.") << kJournalSeparator;
        else if (outcome != QLatin1Char('-'))
            lines << QStringLiteral("Оценка: ") + outcome << kJournalSeparator;
    }
    return lines;
}

} // namespace

class TestClassSummary final : public QObject
{
    Q_OBJECT

private slots:
    void onePupilPerSurnameAcrossRuns();
    void runsWithoutSurnameComeLast();
    void exercisesInJournalOrderWhateverTheRunOrder();
    void csvForRussianSpreadsheets();
};

void TestClassSummary::onePupilPerSurnameAcrossRuns()
{
    const JournalReport report =
        read(run(QStringLiteral("Петров"), {"E1=5", "E2=4", "M3=x"}) +
             run(QStringLiteral("Андреева"), {"H8=-"}) +
             run(QStringLiteral("Петров"), {"E3=4", "H1=2", "H2=5", "M4=3"}) +
             run(QStringLiteral("петров"), {"E1=3"}));
    const ClassSummary summary = summarize(report);

    QCOMPARE(summary.pupils.size(), 3);
    QCOMPARE(pupilRow(summary.pupils[0]),
             (QStringList{"Андреева", "1", "1", "0", "0", "1", "", "", "", "", "", ""}));
    QCOMPARE(pupilRow(summary.pupils[1]),
             (QStringList{"петров", "1", "1", "1", "0", "0", "3", "3,00", "", "", "", ""}));
    QCOMPARE(pupilRow(summary.pupils[2]), (QStringList{"Петров", "2", "7", "6", "1", "0", "5, 4, 4",
                                                       "4,33", "3", "3,00", "2, 5", "3,50"}));
    QCOMPARE(pupilColumns().size(), pupilRow(summary.pupils[0]).size());

    // The pupil's exercises stay in journal order across runs.
    QStringList order;
    for (const PupilExercise& e : summary.pupils[2].exercises)
        order << levelName(e.exercise.level) + QString::number(e.exercise.variant);
    QCOMPARE(order, (QStringList{"Легкий1", "Легкий2", "Средний3", "Легкий3", "Сложный1",
                                 "Сложный2", "Средний4"}));

    // distribution[level][grade - 2]
    QCOMPARE(summary.distribution[0], (std::array<int, 4>{0, 1, 2, 1}));
    QCOMPARE(summary.distribution[1], (std::array<int, 4>{0, 1, 0, 0}));
    QCOMPARE(summary.distribution[2], (std::array<int, 4>{1, 0, 0, 1}));
    QCOMPARE(summary.started, 9);
    QCOMPARE(summary.graded, 7);
    QCOMPARE(summary.notDone, 1);
    QCOMPARE(summary.noOutcome, 1);
}

// Runs come in the order they become final: the pupil's exercises are put in journal order
// whatever order their runs came in (here a cycle of three runs and one of two).
void TestClassSummary::exercisesInJournalOrderWhateverTheRunOrder()
{
    QList<RunRecord> runs;
    for (const int line : {30, 10, 20, 50, 40}) {
        RunRecord r;
        r.surname = QStringLiteral("Петров");
        r.hasSurname = true;
        r.line = line;
        for (int e = 0; e < 2; ++e) {
            ExerciseRecord exercise;
            exercise.variant = line / 10 * 2 + e - 1; // 1 to 10 in journal order
            exercise.line = line + 4 + 3 * e;
            r.exercises << exercise;
        }
        runs << r;
    }
    const ClassSummary summary = summarize(runs);
    QCOMPARE(summary.pupils.size(), 1);
    QList<int> variants;
    for (const PupilExercise& e : summary.pupils[0].exercises)
        variants << e.exercise.variant;
    QCOMPARE(variants, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

void TestClassSummary::runsWithoutSurnameComeLast()
{
    QStringList lines = run(QStringLiteral("Яковлев"), {"E1=5"});
    lines << QStringLiteral("Программа запущена.") << kJournalSeparator;
    lines << QStringLiteral("Уровень: Легкий") << QStringLiteral("Вариант: 2");
    const ClassSummary summary = summarize(read(lines));
    QCOMPARE(summary.pupils.size(), 2);
    QCOMPARE(summary.pupils[0].surname, QStringLiteral("Яковлев"));
    QCOMPARE(summary.pupils[1].surname, missingSurnameText());
    QCOMPARE(summary.pupils[1].started, 1);
}

void TestClassSummary::csvForRussianSpreadsheets()
{
    const ClassSummary summary = summarize(
        read(run(QStringLiteral("О\"Нил"), {"M1=5", "M2=4"}) + run(QStringLiteral("=1+2"), {})));
    const QByteArray csv = classCsv(summary);

    const QByteArray expected =
        "\xEF\xBB\xBF" +
        QStringLiteral(
            "\"Фамилия\";\"Запусков\";\"Начато\";\"С оценкой\";\"Не выполнено\";"
            "\"Без итога\";\"Легкий: оценки\";\"Легкий: средний балл\";"
            "\"Средний: оценки\";\"Средний: средний балл\";\"Сложный: оценки\";"
            "\"Сложный: средний балл\";\"По журналу\";\"Под вопросом\";\"Под сомнением\"\r\n"
            // A surname that looks like a formula is kept as text.
            "\"'=1+2\";\"1\";\"0\";\"0\";\"0\";\"0\";\"\";\"\";\"\";\"\";\"\";\"\";"
            "\"1\";\"0\";\"0\"\r\n"
            "\"О\"\"Нил\";\"1\";\"2\";\"2\";\"0\";\"0\";\"\";\"\";\"5, 4\";\"4,50\";"
            "\"\";\"\";\"1\";\"0\";\"0\"\r\n")
            .toUtf8();
    QCOMPARE(csv, expected);
}

QTEST_GUILESS_MAIN(TestClassSummary)
#include "tst_classsummary.moc"
