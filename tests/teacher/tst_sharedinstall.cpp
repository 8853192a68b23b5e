// One installation shared by several trainers at once (a shared folder, a terminal server): the
// teacher's table credits every exercise to the pupil who did it.
#include "journal/journal.h"
#include "journal/runlog.h"
#include "support/fakes.h"
#include "support/pupil.h"
#include "teacher/classsummary.h"
#include "teacher/journalreader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTest>

#include <thread>

namespace {

void writePictures(const QString& installDir)
{
    for (Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant) {
            const QString path = installDir + QLatin1Char('/') + pictureRelative(level, variant);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QImage image(257, 153, QImage::Format_RGB32);
            image.fill(Qt::white);
            QVERIFY(image.save(path, "BMP"));
        }
    }
}

// The CSV's rows by surname, each without its surname.
QMap<QString, QStringList> csvRows(const QByteArray& csv)
{
    QMap<QString, QStringList> rows;
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        QStringList fields = lines[i].split(QLatin1Char(';'));
        for (QString& field : fields)
            field = field.mid(1, field.size() - 2);
        const QString surname = fields.takeFirst();
        rows.insert(surname, fields);
    }
    return rows;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A computer of the lab as the trainer writes: every journal line through the one-line append,
// and after each event's lines the event's record line.
class Computer final
{
public:
    Computer(const QString& installDir, const QString& surname)
        : m_journal([installDir] { return installDir; }, m_clock, QStringLiteral("H:mm:ss")),
          m_record([this] { return runRecordPathFor(m_journal.path()); }), m_surname(surname)
    {
        m_clock.time = QTime(9, 0);
    }

    void signIn()
    {
        for (const QString& line : journalHeaderLines(m_surname))
            log(line);
        RunEvent event;
        event.kind = RunEventKind::SignIn;
        event.surname = m_surname;
        m_record.write(event);
    }

    void exercise(Level level, int variant, int grade)
    {
        log(journalLevelLine(level));
        log(journalVariantLine(variant));
        RunEvent event;
        event.kind = RunEventKind::Start;
        event.level = level;
        event.variant = variant;
        m_record.write(event);
        event.answers = QString(cellCount(level), QLatin1Char('0'));
        if (grade == 0) {
            log(kJournalNotDone);
            event.kind = RunEventKind::NotDone;
        } else {
            log(journalGradeLine(grade));
            event.kind = RunEventKind::Check;
            event.grade = grade;
        }
        log(kJournalSeparator);
        m_record.write(event);
    }

private:
    void log(const QString& message)
    {
        m_journal.ToLog(message);
        m_record.noteJournalLine(m_journal.lastLine());
    }

    FakeClock m_clock; // every computer at the same second: their lines are alike
    Journal m_journal;
    RunLog m_record;
    QString m_surname;
};

} // namespace

class TestSharedInstall final : public QObject
{
    Q_OBJECT

private slots:
    void twoTrainersSignInBeforeWorking();
    void aFailedRecordChangesNothingElse();
    void computersWritingAtOnce();
};

void TestSharedInstall::twoTrainersSignInBeforeWorking()
{
    TempInstall install;
    writePictures(install.dir());
    Pupil a(install.dir(), QTime(9, 41, 2));
    Pupil b(install.dir(), QTime(9, 41, 5));
    QVERIFY(a.signIn(QStringLiteral("Антонова")));
    QVERIFY(b.signIn(QStringLiteral("Борисов")));
    QVERIFY(a.start(Level::Easy, 1));
    QVERIFY(a.answer(5));
    QVERIFY(b.start(Level::Medium, 2));
    QVERIFY(b.answer(3));
    QVERIFY(a.start(Level::Hard, 4));
    QVERIFY(a.abandon());
    QVERIFY(b.start(Level::Easy, 6));
    QVERIFY(b.answer(4));

    JournalReport report;
    QString error;
    QVERIFY2(readJournalFile(install.journalPath(), report, error), qPrintable(error));
    QVERIFY(report.hasRecord);
    QCOMPARE(report.noteCount, 0);
    const QMap<QString, QStringList> rows = csvRows(classCsv(summarize(report)));
    // runs, started, graded, not done, no outcome, easy, mean, medium, mean, hard, mean, rebuilt,
    // guessed, doubtful: real trainers earn no doubt
    QCOMPARE(rows.value(QStringLiteral("Антонова")),
             (QStringList{"1", "2", "1", "1", "0", "5", "5,00", "", "", "", "", "0", "0", "0"}));
    QCOMPARE(
        rows.value(QStringLiteral("Борисов")),
        (QStringList{"1", "2", "2", "0", "0", "4", "4,00", "3", "3,00", "", "", "0", "0", "0"}));

    // The journal alone cannot tell, and says so: the same lines without the record give the
    // exercises to the newest run and mark them.
    const JournalReport guessed = readJournal(install.journalBytes());
    const QMap<QString, QStringList> guessedRows = csvRows(classCsv(summarize(guessed)));
    QCOMPARE(guessedRows.value(QStringLiteral("Антонова")).value(1), QStringLiteral("0"));
    QCOMPARE(guessedRows.value(QStringLiteral("Борисов")).value(1), QStringLiteral("4"));
    QCOMPARE(guessedRows.value(QStringLiteral("Борисов")).value(12), QStringLiteral("4"));
}

void TestSharedInstall::aFailedRecordChangesNothingElse()
{
    // The same pupil's work on two installations, one whose record cannot be written.
    TempInstall working;
    TempInstall failing;
    QVERIFY(QDir().mkdir(runRecordPathFor(failing.journalPath()))); // a folder in its place
    std::vector<std::unique_ptr<Pupil>> pupils;
    QList<QStringList> seen;
    for (TempInstall* install : {&working, &failing}) {
        writePictures(install->dir());
        auto pupil = std::make_unique<Pupil>(install->dir(), QTime(10, 0, 0));
        QVERIFY(pupil->signIn(QStringLiteral("Васильева")));
        QVERIFY(pupil->start(Level::Medium, 7));
        QVERIFY(pupil->answer(4));
        QVERIFY(pupil->start(Level::Easy, 2));
        QVERIFY(pupil->abandon());
        QStringList boxes;
        for (const ShownBox& box : pupil->boxes())
            boxes << box.text + QLatin1Char('|') + box.caption;
        seen.append(boxes);
        pupils.push_back(std::move(pupil));
    }
    QCOMPARE(seen[1], seen[0]); // the grade box and nothing else
    QCOMPARE(seen[0].size(), 1);
    QCOMPARE(failing.journalBytes(), working.journalBytes());
    QVERIFY(!working.journalBytes().isEmpty());

    // The teacher's program rebuilds the run from the journal and says so.
    JournalReport report;
    QString error;
    QVERIFY(readJournalFile(failing.journalPath(), report, error));
    QCOMPARE(report.runs.size(), 1);
    QVERIFY(report.runs[0].rebuilt);
    QCOMPARE(report.rebuiltRuns(), 1);
    QVERIFY(readJournalFile(working.journalPath(), report, error));
    QCOMPARE(report.rebuiltRuns(), 0);
    QCOMPARE(report.runs[0].exercises[0].answers.size(), cellCount(Level::Medium));
}

void TestSharedInstall::computersWritingAtOnce()
{
    constexpr int kComputers = 25;
    TempInstall install;
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);

    // What each pupil does: level, variant, grade (0: not done).
    struct Work
    {
        Level level;
        int variant;
        int grade;
    };
    QList<QList<Work>> plans;
    QRandomGenerator random(seed);
    for (int c = 0; c < kComputers; ++c) {
        QList<Work> plan;
        const int count = random.bounded(2, 7);
        for (int e = 0; e < count; ++e) {
            plan.append({kLevels[static_cast<size_t>(random.bounded(int(kLevelCount)))],
                         random.bounded(1, 9), random.bounded(5) == 0 ? 0 : random.bounded(2, 6)});
        }
        plans.append(plan);
    }

    std::vector<std::thread> threads;
    for (int c = 0; c < kComputers; ++c) {
        threads.emplace_back([&install, &plans, c, seed] {
            QRandomGenerator pause(seed + static_cast<quint32>(c));
            Computer computer(install.dir(), QStringLiteral("Ученик%1").arg(c + 1));
            std::this_thread::sleep_for(std::chrono::microseconds(pause.bounded(2000)));
            computer.signIn();
            for (const Work& work : plans[c]) {
                std::this_thread::sleep_for(std::chrono::microseconds(pause.bounded(2000)));
                computer.exercise(work.level, work.variant, work.grade);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // The journal alone cannot place every exercise, and says so.
    QVERIFY(summarize(readJournal(install.journalBytes())).guessedExercises > 0);

    JournalReport report;
    QString error;
    QVERIFY2(readJournalFile(install.journalPath(), report, error), qPrintable(error));
    QCOMPARE(report.noteCount, 0);
    QCOMPARE(report.runs.size(), kComputers);
    const ClassSummary summary = summarize(report);
    QCOMPARE(summary.pupils.size(), kComputers);
    QCOMPARE(summary.rebuiltRuns, 0);
    QCOMPARE(summary.guessedExercises, 0);
    for (const PupilSummary& pupil : summary.pupils) {
        const int c = pupil.surname.mid(6).toInt() - 1;
        QVERIFY2(c >= 0 && c < kComputers, qPrintable(pupil.surname));
        const QList<Work>& plan = plans[c];
        QCOMPARE(pupil.started, plan.size());
        QCOMPARE(pupil.exercises.size(), plan.size());
        for (qsizetype e = 0; e < plan.size(); ++e) {
            const ExerciseRecord& done = pupil.exercises[e].exercise;
            QCOMPARE(done.level, plan[e].level);
            QCOMPARE(done.variant, plan[e].variant);
            QCOMPARE(done.outcome, plan[e].grade ? Outcome::Graded : Outcome::NotDone);
            QCOMPARE(done.grade, plan[e].grade);
        }
    }
}

QTEST_MAIN(TestSharedInstall)
#include "tst_sharedinstall.moc"
