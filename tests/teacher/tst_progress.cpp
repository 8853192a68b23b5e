// Progress across lessons: each lesson's mean, the levels passed, whether grades rise.
#include "teacher/progress.h"

#include <QTest>

namespace {

// Each pair becomes one graded exercise that shares the run's start time and ends five minutes
// later, so runs differ only by surname, day, levels and grades.
RunRecord run(const QString& surname, const QDateTime& at,
              const QList<std::pair<Level, int>>& grades)
{
    RunRecord run;
    run.rebuilt = false;
    run.surname = surname;
    run.hasSurname = true;
    run.startedAt = at;
    for (const auto& [level, grade] : grades) {
        ExerciseRecord e;
        e.level = level;
        e.variant = 1;
        e.outcome = Outcome::Graded;
        e.grade = grade;
        e.startedAt = at;
        e.endedAt = at.addSecs(300);
        run.exercises << e;
    }
    return run;
}

// The fixed three-hour offset keeps the lesson's date and hour the same whatever time zone the
// test machine is set to.
QDateTime at(int day)
{
    return QDateTime(QDate(2026, 12, day), QTime(8, 40), Qt::OffsetFromUTC, 3 * 3600);
}

} // namespace

class TestProgress final : public QObject
{
    Q_OBJECT

private slots:
    void trend_data();
    void trend();
    void classAcrossLessons();
};

void TestProgress::trend_data()
{
    // A mean of 0 marks a lesson without grades, not a very low mean.
    QTest::addColumn<QList<double>>("means");
    QTest::addColumn<int>("trend");
    QTest::newRow("one lesson") << QList<double>{4} << int(Trend::Unknown);
    QTest::newRow("lessons without grades do not count")
        << QList<double>{0, 3, 0} << int(Trend::Unknown);
    QTest::newRow("up") << QList<double>{2, 3, 4} << int(Trend::Rising);
    // The limit itself counts as a rise; 3 and 3.5 are exact in binary, so rounding cannot blur
    // it.
    QTest::newRow("half a grade up") << QList<double>{3, 3.5} << int(Trend::Rising);
    QTest::newRow("less than half") << QList<double>{3, 3.4} << int(Trend::Steady);
    // The gap is passed over, and the small rise from 3 to 3.5 does not outweigh the fall from 5.
    QTest::newRow("down with a gap") << QList<double>{5, 0, 5, 3, 3.5} << int(Trend::Falling);
}

void TestProgress::trend()
{
    QFETCH(QList<double>, means);
    QTEST(int(trendOf(means)), "trend");
}

void TestProgress::classAcrossLessons()
{
    ClassList list;
    list.pupils = {{"8А", "Алексеева", "Анна"},
                   {"8А", "Борисов", "Илья"},
                   {"8А", "Власова", "Ира"},
                   {"8Б", "Кузнецов", "Олег"}};
    // The lower-case spelling must still reach the listed pupil: her third mean, (4 + 2) / 2 = 3,
    // comes from that run alone.
    const QList<RunRecord> runs{run("Алексеева", at(14), {{Level::Easy, 2}, {Level::Easy, 2}}),
                                run("Власова", at(14), {{Level::Easy, 5}, {Level::Medium, 5}}),
                                run("Кузнецов", at(14), {{Level::Easy, 5}}),
                                run("Алексеева", at(16), {{Level::Easy, 3}}),
                                run("Власова", at(16), {{Level::Hard, 2}}),
                                run("алексеева", at(21), {{Level::Medium, 4}, {Level::Hard, 2}}),
                                run("Власова", at(21), {{Level::Hard, 2}})};
    const QList<Lesson> lessons = lessonsOf(runs);
    QCOMPARE(lessons.size(), 3);

    // Class means weigh grades, not pupils: the third lesson's 4, 2 and 2 give 8/3, where the
    // pupils' own means, 3 and 2, would give 2.5.
    const ClassProgress progress = progressOf(runs, lessons, list, QStringLiteral("8А"));
    QCOMPARE(progress.pupils.size(), 3);
    const PupilProgress& alekseeva = progress.pupils[0];
    QCOMPARE(alekseeva.name, QStringLiteral("Алексеева Анна"));
    QCOMPARE(alekseeva.lessonMeans, (QList<double>{2, 3, 3}));
    // The 3 passes Easy after two failed tries and the 4 passes Medium, but a 2 leaves Hard
    // unpassed.
    QCOMPARE(alekseeva.passed, (std::array<bool, kLevelCount>{true, true, false}));
    QCOMPARE(alekseeva.trend, Trend::Rising);
    const PupilProgress& borisov = progress.pupils[1]; // never came
    QCOMPARE(borisov.lessonMeans, (QList<double>{0, 0, 0}));
    QCOMPARE(borisov.trend, Trend::Unknown);
    // Her means run 5, 2, 2.
    QCOMPARE(progress.pupils[2].trend, Trend::Falling);
    // The class's mean: its own pupils, not 8Б's guest in the first lesson.
    QCOMPARE(progress.classMeans, (QList<double>{3.5, 2.5, 8.0 / 3}));

    // Without a list: the surnames as typed.
    const ClassProgress bySurname = progressOf(runs, lessons, {}, {});
    // With no list to join them, the two spellings of one surname stay separate pupils, and nobody
    // stands for Борисов, who has no run.
    QCOMPARE(bySurname.pupils.size(), 4);
    QCOMPARE(bySurname.pupils[0].name, QStringLiteral("алексеева"));
}

QTEST_GUILESS_MAIN(TestProgress)
#include "tst_progress.moc"
