// Marks for the school's gradebook: one per pupil and lesson by the rule chosen, as a spreadsheet
// with Russian settings opens them.
#include "teacher/gradebook.h"

#include <QTest>

namespace {

// A run of the record: graded exercises "M3=4" one minute apart.
RunRecord run(const QString& surname, const QDateTime& at, const QStringList& exercises,
              const QString& computer = QStringLiteral("pc1"))
{
    RunRecord run;
    run.rebuilt = false;
    run.surname = surname;
    run.hasSurname = true;
    run.computer = computer;
    run.startedAt = at;
    int minute = 0;
    for (const QString& e : exercises) {
        ExerciseRecord exercise;
        exercise.level = e.at(0) == u'E'   ? Level::Easy
                         : e.at(0) == u'M' ? Level::Medium
                                           : Level::Hard;
        exercise.variant = e.at(1).digitValue();
        exercise.outcome = e.at(3) == u'x' ? Outcome::NotDone : Outcome::Graded;
        exercise.grade = e.at(3).digitValue();
        exercise.startedAt = at.addSecs(60 * minute++);
        exercise.endedAt = at.addSecs(60 * minute);
        run.exercises.append(exercise);
    }
    return run;
}

QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute), Qt::OffsetFromUTC, 3 * 3600);
}

} // namespace

class TestGradebook final : public QObject
{
    Q_OBJECT

private slots:
    void markByTheRule_data();
    void markByTheRule();
    void classPageAsSpreadsheet();
};

void TestGradebook::markByTheRule_data()
{
    QTest::addColumn<QStringList>("grades"); // "variant=grade" in the order checked
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("best");
    QTest::addColumn<int>("firstPerVariant");

    QTest::newRow("none") << QStringList{} << 0 << 0 << 0;
    QTest::newRow("one") << QStringList{"E1=4"} << 4 << 4 << 4;
    // A 2, then the same variant again until a 5: the repeat does not count for the first rule.
    QTest::newRow("repeated until right") << QStringList{"E1=2", "E1=3", "E1=5"} << 5 << 5 << 2;
    QTest::newRow("half goes up") << QStringList{"E1=4", "M2=5"} << 5 << 5 << 5;
    QTest::newRow("two thirds") << QStringList{"E1=3", "M2=4", "H3=4", "M2=2"} << 2 << 4 << 4;
    QTest::newRow("below half stays") << QStringList{"E1=3", "M2=3", "H3=4"} << 4 << 4 << 3;
    QTest::newRow("two and three") << QStringList{"E1=2", "M2=3"} << 3 << 3 << 3;
}

void TestGradebook::markByTheRule()
{
    QFETCH(QStringList, grades);
    QList<std::pair<QString, int>> byVariant;
    for (const QString& g : grades)
        byVariant.append({g.section(u'=', 0, 0), g.section(u'=', 1).toInt()});
    QTEST(markOf(byVariant, MarkRule::Last), "last");
    QTEST(markOf(byVariant, MarkRule::Best), "best");
    QTEST(markOf(byVariant, MarkRule::FirstPerVariant), "firstPerVariant");
}

void TestGradebook::classPageAsSpreadsheet()
{
    ClassList list;
    // clang-format off
    list.pupils = {{"8А", "Семёнов", "Пётр"},   {"8А", "Алексеева", "Анна"},
                   {"8Б", "Кузнецов", "Олег"},  {"8А", "=Ким", "Вадим"},
                   {"8А", "Орлова", "Вера"},    {"8А", "Фролов", "Илья"}};
    // clang-format on
    list.merges = {{QStringLiteral("Алексева"), list.pupils[1]}};
    const QList<RunRecord> runs{
        // 21.12, first lesson: 8А; Semyonov is absent, Orlova comes without a check.
        run("Алексеева", at(21, 8, 31), {"E1=2", "E1=5", "M2=3"}),
        run("=Ким", at(21, 8, 32), {"H1=4"}, "pc2"), run("Орлова", at(21, 8, 33), {"E2=x"}, "pc3"),
        run("Фролов", at(21, 8, 34), {"E3=3"}, "pc4"),
        // The second lesson is 8Б's: not a column of 8А.
        run("Кузнецов", at(21, 9, 30), {"E1=5"}),
        // 21.12, third lesson, 8А again: two pupils sign in as Frolov at once, Alekseeva with a
        // slip the teacher merged.
        run("Алексева", at(21, 10, 31), {"M4=4"}), run("Семёнов", at(21, 10, 31), {"M4=5"}, "pc2"),
        run("Фролов", at(21, 10, 32), {"M5=5"}, "pc3"),
        run("фролов", at(21, 10, 32), {"M6=2"}, "pc4"),
        run("Орлова", at(21, 10, 34), {"E4=4"}, "pc5")};
    const QList<Lesson> lessons = lessonsOf(runs);
    QCOMPARE(lessons.size(), 3);

    const Gradebook book =
        makeGradebook(list, runs, lessons, QStringLiteral("8А"), MarkRule::FirstPerVariant);
    QCOMPARE(book.columns, (QStringList{"21.12.2026", "21.12.2026 (урок 3)"}));
    const QByteArray csv = gradebookCsv(book, list);
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "\"Класс 8А; оценка: средняя первых попыток каждого варианта, повторы не в счёт\"\r\n"
        "\"№\";\"Ученик\";\"21.12.2026\";\"21.12.2026 (урок 3)\"\r\n"
        "\"1\";\"Семёнов Пётр\";\"н\";\"5\"\r\n"
        "\"2\";\"Алексеева Анна\";\"3\";\"4\"\r\n"
        "\"3\";\"'=Ким Вадим\";\"4\";\"н\"\r\n"
        "\"4\";\"Орлова Вера\";\"\";\"4\"\r\n"
        "\"5\";\"Фролов Илья\";\"3\";\"?\"\r\n"
        "\"Фролов Илья: под фамилией «Фролов» работали двое (21.12.2026 (урок 3)), оценку "
        "поставьте сами\"\r\n";
    QCOMPARE(QString::fromUtf8(csv).split(QStringLiteral("\r\n")),
             QString::fromUtf8(expected).split(QStringLiteral("\r\n")));

    // The other rules, for Alekseeva's first lesson: 2, 5 on one variant, then 3 on another.
    QCOMPARE(makeGradebook(list, runs, lessons, "8А", MarkRule::Last).marks[1][0], "3");
    QCOMPARE(makeGradebook(list, runs, lessons, "8А", MarkRule::Best).marks[1][0], "5");
}

QTEST_GUILESS_MAIN(TestGradebook)
#include "tst_gradebook.moc"
