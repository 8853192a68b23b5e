// Several programs appending to one journal at once, and a program killed while it appends:
// the teacher's file must hold every line written, each whole.
#include "journalline.h"
#include "support/fakes.h"
#include "teacher/journalreader.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<QProcess> startWriter(const QString& dir, int writer, qint64 count)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(JOURNAL_WRITER),
                   {dir, writerTag(writer), QString::number(count), QStringLiteral("wait")});
    return process;
}

quint32 seedFromEnvironment()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("BRELION_SEED").toUInt(&ok);
    return ok ? seed : QRandomGenerator::global()->generate();
}

} // namespace

class TestJournalWriters final : public QObject
{
    Q_OBJECT

private slots:
    void readerRejectsDamagedJournals_data();
    void readerRejectsDamagedJournals();
    void concurrentWritersLoseAndTearNothing();
    void killedWritersLeaveOnlyWholeLines();
    void killedTrainersLoseNoGrade();
};

// The reader below is what the other tests rely on, so it must see the faults they look for.
void TestJournalWriters::readerRejectsDamagedJournals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("cutLinesAllowed");
    QTest::addColumn<bool>("whole");

    const QByteArray line0 = encodeJournalText(writerMessage(1, 0) + QStringLiteral(" //09:05:07"));
    const QByteArray line1 = encodeJournalText(writerMessage(1, 1) + QStringLiteral(" //09:05:08"));
    const QByteArray other = encodeJournalText(writerMessage(2, 0) + QStringLiteral(" //09:05:08"));

    const QByteArray crlf = "\r\n";
    QTest::newRow("empty") << QByteArray() << false << true;
    QTest::newRow("two writers") << line0 + crlf + other + crlf + line1 + crlf << false << true;
    QTest::newRow("last line cut") << line0 + crlf + line1.left(40) << true << false;
    QTest::newRow("line cut, next glued on") << line0.left(60) + other + crlf << true << false;
    QTest::newRow("another writer inside a line")
        << line0.left(50) + other + crlf + line0.mid(50) + crlf << true << false;
    QTest::newRow("line missing") << line1 + crlf << true << false;
    QTest::newRow("bare LF") << line0 + "\n" + line1 + crlf << false << false;
    QTest::newRow("cut line on its own, not allowed")
        << line0.left(60) + crlf + other + crlf << false << false;
    QTest::newRow("cut line on its own") << line0.left(60) + crlf + other + crlf << true << true;
    QTest::newRow("cut inside the writer's name")
        << line0.left(5) + crlf + other + crlf << true << true;
    QTest::newRow("writer goes on after its cut line")
        << line0.left(60) + crlf + other + crlf + line1 + crlf << true << false;
}

void TestJournalWriters::readerRejectsDamagedJournals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cutLinesAllowed);
    QFETCH(bool, whole);
    const WriterJournal journal = readWriterJournal(bytes, cutLinesAllowed);
    QVERIFY2(journal.fault.isEmpty() == whole, qPrintable(journal.fault));
}

void TestJournalWriters::concurrentWritersLoseAndTearNothing()
{
    // On Windows the writers take turns through the file's sharing mode, each waiting up to a
    // second for its turn: eight writers appending without a pause can starve one past that under
    // Wine on a busy machine, far beyond what a lab does. The Win32 layer's own tests append from
    // two processes at once there.
    if (onWindows())
        QSKIP("eight writers without a pause starve one another on Windows");
    constexpr int kWriters = 8;
    constexpr int kLines = 5000;
    TempInstall install;

    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(startWriter(install.dir(), w, kLines));
        QVERIFY2(writers.back()->waitForStarted(), qPrintable(writers.back()->errorString()));
    }
    // All are loaded and waiting; let them go together.
    for (auto& writer : writers) {
        writer->write("g");
        QVERIFY(writer->waitForBytesWritten(10000));
    }
    for (auto& writer : writers) {
        QVERIFY(writer->waitForFinished(120000));
        QCOMPARE(writer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(writer->exitCode(), 0);
    }

    const WriterJournal journal = readWriterJournal(install.journalBytes());
    QVERIFY2(journal.fault.isEmpty(), qPrintable(journal.fault));
    QCOMPARE(journal.lines, kWriters * kLines);
    for (int w = 0; w < kWriters; ++w)
        QCOMPARE(journal.linesOf.value(w), qint64(kLines));
    qInfo("%d writers x %d lines: %d whole lines, the writer changed %d times between lines",
          kWriters, kLines, journal.lines, journal.writerSwitches);
}

void TestJournalWriters::killedWritersLeaveOnlyWholeLines()
{
    constexpr int kKills = 200;
    const quint32 seed = seedFromEnvironment();
    qInfo("seed %u (set BRELION_SEED to repeat)", seed);
    QRandomGenerator random(seed);
    TempInstall install;

    for (int kill = 0; kill < kKills; ++kill) {
        const std::unique_ptr<QProcess> writer = startWriter(install.dir(), kill, 0);
        QVERIFY2(writer->waitForStarted(), qPrintable(writer->errorString()));
        writer->write("g");
        QVERIFY(writer->waitForBytesWritten(10000));
        // Kill it somewhere inside its stream of appends, up to a few milliseconds in.
        QVERIFY(writer->waitForReadyRead(10000));
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(3000)));
        writer->kill();
        QVERIFY(writer->waitForFinished(10000));
        QCOMPARE(writer->exitStatus(), QProcess::CrashExit);
    }

    // The last kill may cut its line as well, and it is the next line that mends a cut: one more
    // writer appends a line and ends, as the next trainer would.
    const std::unique_ptr<QProcess> next = startWriter(install.dir(), kKills, 1);
    QVERIFY2(next->waitForStarted(), qPrintable(next->errorString()));
    next->write("g");
    QVERIFY(next->waitForBytesWritten(10000));
    QVERIFY(next->waitForFinished(10000));
    QCOMPARE(next->exitStatus(), QProcess::NormalExit);
    QCOMPARE(next->exitCode(), 0);

    // A kill can cut the writer's last line short (Linux stops a write at a page boundary when
    // the process is killed); the line after it must still start on a line of its own.
    const WriterJournal journal = readWriterJournal(install.journalBytes(), true);
    QVERIFY2(journal.fault.isEmpty(), qPrintable(journal.fault));
    QCOMPARE(journal.linesOf.value(kKills), qint64(1));
    qInfo("%d writers killed: %d lines, of them %d cut short by a kill; %d writers had written "
          "a whole line",
          kKills, journal.lines, journal.cutLines, int(journal.linesOf.size()));
}

void TestJournalWriters::killedTrainersLoseNoGrade()
{
    // Trainers of one lab writing both files at once, each killed at a random point: between
    // its two appends, inside one, or between events.
    if (onWindows())
        QSKIP("the kills of this test are POSIX signals");
    constexpr int kRounds = 30;
    constexpr int kTrainers = 6;
    const quint32 seed = seedFromEnvironment();
    qInfo("seed %u (set BRELION_SEED to repeat)", seed);
    QRandomGenerator random(seed);
    TempInstall install;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> trainers;
        for (int t = 0; t < kTrainers; ++t) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->start(QStringLiteral(LESSON_WRITER),
                           {install.dir(), QStringLiteral("Ученик%1").arg(t),
                            QString::number(random.generate())});
            QVERIFY2(process->waitForStarted(), qPrintable(process->errorString()));
            trainers.push_back(std::move(process));
        }
        for (auto& trainer : trainers)
            QVERIFY(trainer->waitForReadyRead(10000));
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(20000)));
        for (auto& trainer : trainers) {
            trainer->kill();
            QVERIFY(trainer->waitForFinished(10000));
        }
    }

    // The grades the journal holds: whole lines, and lines a kill cut short after the grade.
    std::array<int, 6> whole{};
    std::array<int, 6> cut{};
    static const QRegularExpression gradeLine(
        QStringLiteral("^Оценка: ([2-5]) //\\d+:\\d\\d:\\d\\d$"));
    static const QRegularExpression gradeStart(QStringLiteral("^Оценка: ([2-5])"));
    for (const QString& line : install.journalLines()) {
        if (const QRegularExpressionMatch m = gradeLine.match(line); m.hasMatch())
            ++whole[m.captured(1).toInt()];
        else if (const QRegularExpressionMatch c = gradeStart.match(line); c.hasMatch())
            ++cut[c.captured(1).toInt()];
    }
    JournalReport report;
    QString error;
    QVERIFY2(readJournalFile(install.journalPath(), report, error), qPrintable(error));
    QVERIFY(report.hasRecord);
    std::array<int, 6> credited{};
    int fromJournal = 0;
    int doubtful = 0;
    for (const RunRecord& run : report.runs) {
        doubtful += run.allDoubts() ? 1 : 0;
        for (const ExerciseRecord& e : run.exercises) {
            if (e.outcome == Outcome::Graded)
                ++credited[e.grade];
            fromJournal += e.outcomeFromJournal ? 1 : 0;
        }
    }
    int lines = 0;
    for (int grade = 2; grade <= 5; ++grade) {
        // Every grade the journal holds is credited, and no grade it does not hold.
        QVERIFY2(credited[grade] >= whole[grade] && credited[grade] <= whole[grade] + cut[grade],
                 qPrintable(QStringLiteral("grade %1: %2 credited, %3 whole lines, %4 cut short")
                                .arg(grade)
                                .arg(credited[grade])
                                .arg(whole[grade])
                                .arg(cut[grade])));
        lines += whole[grade];
    }
    qInfo("%d trainers killed: %d grade lines, %d of the grades credited from the journal where "
          "the record lost them, %d runs rebuilt from the journal, %d doubtful, %d record lines "
          "unread",
          kRounds * kTrainers, lines, fromJournal, report.rebuiltRuns(), doubtful,
          report.recordBadLines);
}

QTEST_GUILESS_MAIN(TestJournalWriters)
#include "tst_journalwriters.moc"
