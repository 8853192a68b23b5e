// The end of the trainer with journal lines still kept: they are tried once more, and while they
// fail the pupil chooses between trying again and ending without them.

#include "app/runend.h"
#include "exercise/exercisewindow.h"
#include "exercise/sheet.h"
#include "journal/journallines.h"
#include "support/exerciserun.h"
#include "support/startexercise.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>

class TestTrainerEnd final : public QObject
{
    Q_OBJECT

private slots:
    void keptLinesAtTheEnd_data();
    void keptLinesAtTheEnd();
    void sessionEndingWithoutLeaveToAsk();
};

namespace {

const QString kRetry = QStringLiteral("Повторить");
const QString kGiveUp = QStringLiteral("Закрыть без записи");

// A run whose journal stops taking lines after sign-in, driven through the windows until four
// lines wait: the grade of a check, the level of a second "Начать" (its variant line is not
// attempted) and the two lines of abandoning that exercise. Then the level and variant window
// is closed, which ends the trainer.
struct HeldRun : ExerciseRun
{
    // The journal's lines as they should land, in order, with the times they were meant for.
    QStringList keptLines;
    QByteArray journalBefore;

    bool breakJournal()
    {
        journalBefore = install.journalBytes();
        return QFile::remove(install.journalPath()) && QDir().mkdir(install.journalPath());
    }

    QStringList linesBeforeBreak() const
    {
        QStringList lines = decodeWindows1251(journalBefore).split(u"\r\n"_qs);
        lines.removeLast(); // after the last line end
        return lines;
    }

    bool repairJournal() const
    {
        if (!QDir().rmdir(install.journalPath()))
            return false;
        QFile file(install.journalPath());
        return file.open(QIODevice::WriteOnly) && file.write(journalBefore) == journalBefore.size();
    }

    bool keepFourLinesAndEnd()
    {
        if (!writePicture(Level::Easy, 2) || !signIn())
            return false;
        TMainForm* form = context.MainForm;
        if (!startExercise(form, Level::Easy, u"2"_qs))
            return false;
        QPointer<ExerciseWindow> window = factory.newest(Level::Easy);
        if (!window || !breakJournal())
            return false;
        answerAll(window, QStringLiteral("0110"));
        clock.time = QTime(10, 0, 2);
        QTest::mouseClick(child<QPushButton>(window, u"BitBtn1"_qs), Qt::LeftButton);
        const int grade = window->sheet().grade();
        QTest::mouseClick(child<QPushButton>(window, u"BitBtn2"_qs), Qt::LeftButton);
        flushDeletes();
        if (window || !form->isVisible())
            return false;

        clock.time = QTime(10, 0, 3);
        if (!startExercise(form, Level::Easy, u"2"_qs) || !factory.newest(Level::Easy))
            return false;
        clock.time = QTime(10, 0, 4);
        window = factory.newest(Level::Easy);
        window->close();
        flushDeletes();
        if (window || !form->isVisible())
            return false;

        keptLines =
            QStringList{journalGradeLine(grade) + u" //10:00:02"_qs,
                        journalLevelLine(Level::Easy) + u" //10:00:03"_qs,
                        kJournalNotDone + u" //10:00:04"_qs, kJournalSeparator + u" //10:00:04"_qs};
        clock.time = QTime(10, 5, 0);
        form->close();
        return exitStatus == 0 && run.journal().heldLines().size() == keptLines.size();
    }
};

} // namespace

void TestTrainerEnd::keptLinesAtTheEnd_data()
{
    QTest::addColumn<int>("repairAt"); // the question at which the journal is repaired, -1 never
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("landed");

    QTest::newRow("repaired before the end: written, no question") << 0 << QList<bool>{} << true;
    QTest::newRow("repaired, then Повторить") << 1 << QList<bool>{true} << true;
    QTest::newRow("Повторить while it still fails, then again")
        << 2 << QList<bool>{true, true} << true;
    QTest::newRow("closed without them") << -1 << QList<bool>{false} << false;
}

void TestTrainerEnd::keptLinesAtTheEnd()
{
    QFETCH(int, repairAt);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, landed);

    HeldRun run;
    QVERIFY(run.keepFourLinesAndEnd());
    const qsizetype boxesWhileRunning = run.boxes.shown.size();
    const QStringList linesBefore = run.linesBeforeBreak();

    if (repairAt == 0)
        QVERIFY(run.repairJournal());
    int questions = 0;
    bool repaired = true;
    run.boxes.answers = answers;
    run.boxes.onShow = [&](const ShownBox&) {
        if (++questions == repairAt)
            repaired = run.repairJournal();
    };
    writeKeptLinesAtEnd(run.run, run.boxes);
    QVERIFY(repaired);

    QCOMPARE(questions, int(answers.size()));
    const QList<ShownBox> asked = run.boxes.shown.mid(boxesWhileRunning);
    for (const ShownBox& box : asked) {
        QCOMPARE(box.buttons, (QStringList{kRetry, kGiveUp}));
        QCOMPARE(box.caption, kApplicationTitle);
        // Which file, why, how many lines, and that closing loses them.
        QVERIFY2(box.text.contains(run.install.journalPath()), qPrintable(box.text));
        QVERIFY2(box.text.contains(systemWords(EISDIR, kWindowsAccessDenied)),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(u"Строк, ждущих записи: 4."_qs), qPrintable(box.text));
        QVERIFY2(box.text.contains(u"будут потеряны"_qs), qPrintable(box.text));
    }
    QVERIFY(run.run.journal().heldLines().isEmpty());

    if (!landed)
        QVERIFY(run.repairJournal());
    QCOMPARE(run.install.journalLines(), linesBefore + (landed ? run.keptLines : QStringList{}));
    // Nothing is kept after the end, whatever was chosen: a second end writes nothing.
    writeKeptLinesAtEnd(run.run, run.boxes);
    QCOMPARE(run.boxes.shown.size(), boxesWhileRunning + asked.size());
    QCOMPARE(run.install.journalLines(), linesBefore + (landed ? run.keptLines : QStringList{}));
}

// A session that ends without leave to ask the pupil: one more try, then the lines stay kept and
// the failure goes to standard error, for the end after the event loop to ask about.
void TestTrainerEnd::sessionEndingWithoutLeaveToAsk()
{
    HeldRun run;
    QVERIFY(run.keepFourLinesAndEnd());
    const qsizetype boxes = run.boxes.shown.size();
    const QStringList linesBefore = run.linesBeforeBreak();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QRegularExpression::escape(run.install.journalPath()) +
                                                u".*Строк, ждущих записи: 4\\."_qs,
                                            QRegularExpression::DotMatchesEverythingOption));
    writeKeptLinesAtEnd(run.run, run.boxes, false);
    QCOMPARE(run.boxes.shown.size(), boxes);
    QCOMPARE(run.run.journal().heldLines().size(), 4);

    QVERIFY(run.repairJournal());
    writeKeptLinesAtEnd(run.run, run.boxes);
    QCOMPARE(run.install.journalLines(), linesBefore + run.keptLines);
}

QTEST_MAIN(TestTrainerEnd)
#include "tst_trainerend.moc"
