// The record writer's rules for one run, fed the trainer's messages directly.
#include "journal/answerkeys.h"
#include "journal/journallines.h"
#include "journal/runlog.h"
#include "journal/windows1251.h"
#include "writer/rategate.h"
#include "writer/runwriter.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kKey(32, '\x11');

// The writer with its files in memory. An append fails while failNext is set.
struct Files
{
    QByteArray journal;
    QByteArray record;
    bool failNext = false;
    bool admit = true;

    RunWriter writer()
    {
        WriterFacts facts{u"J"_qs, u"R"_qs, kKey, u"pupil7"_qs, u"pc07"_qs, u"run1"_qs};
        return RunWriter(
            facts,
            [this](const QString& path, const QByteArray& bytes) {
                if (std::exchange(failNext, false))
                    return AppendResult{false, u"No space left on device"_qs};
                (path == u"J" ? journal : record) += bytes;
                return AppendResult{true, {}};
            },
            [] { return QDateTime(QDate(2026, 12, 22), QTime(9, 41), Qt::OffsetFromUTC, 10800); },
            [this] { return admit; });
    }
};

// One step of a run as text: "J <message>" a journal line (the time added), "A <cells>" the
// sheet being graded, "<event> <data>" an event, "! " before any of them: its append fails.
QByteArray message(QString step, bool& fail)
{
    fail = step.startsWith(u"! ");
    if (fail)
        step = step.sliced(2);
    if (step.startsWith(u"J "))
        return "line " + encodeWindows1251(step.sliced(2)) + " //9:41:00";
    if (step.startsWith(u"A "))
        return "answers " + step.sliced(2).toUtf8();
    return step.toUtf8();
}

QStringList header(const QString& surname = u"Иванов"_qs)
{
    QStringList steps;
    for (const QString& line : journalHeaderLines(surname))
        steps << u"J "_qs + line;
    return steps << u"signin "_qs + surname;
}

// Easy, variant 1: the key is 1110; "1111" has three right cells, a 4.
QStringList start()
{
    return {u"J Уровень: Легкий"_qs, u"J Вариант: 1"_qs, u"start easy 1"_qs};
}

QStringList check(const QString& cells, int grade)
{
    return {u"A "_qs + cells, u"J "_qs + journalGradeLine(grade), u"J "_qs + kJournalSeparator,
            u"check "_qs + cells};
}

QStringList notDone(const QString& cells)
{
    return {u"J "_qs + kJournalNotDone, u"J "_qs + kJournalSeparator, u"notdone "_qs + cells};
}

QStringList replies(Files& files, const QStringList& steps)
{
    RunWriter writer = files.writer();
    QStringList out;
    for (const QString& step : steps) {
        bool fail = false;
        const QByteArray bytes = message(step, fail);
        files.failNext = fail;
        const QByteArray reply = writer.handle(bytes);
        out << QString::fromUtf8(
            reply.left(reply.indexOf(' ') < 0 ? reply.size() : reply.indexOf(' ')));
    }
    return out;
}

QStringList oks(qsizetype n)
{
    return QStringList(n, u"ok"_qs);
}

} // namespace

class TestRunWriter final : public QObject
{
    Q_OBJECT

private slots:
    void onlyWhatATrainerWrites_data();
    void onlyWhatATrainerWrites();
    void aLessonSigned();
    void accountOverItsBudget();
    void budgetSharedByAnAccountsWriters();
};

void TestRunWriter::onlyWhatATrainerWrites_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("recordLines");

    const QStringList lesson = header() + start() + check(u"1111"_qs, 4) + start() +
                               notDone(u"1-0-"_qs) + start() + notDone(u"----"_qs);
    QTest::newRow("a lesson") << lesson << oks(lesson.size()) << 7;

    QTest::newRow("a grade the answers do not earn")
        << header() + start() + check(u"1111"_qs, 5)
        << oks(9) + QStringList{u"refused"_qs, u"refused"_qs, u"refused"_qs} << 2;
    QTest::newRow("a grade with no sheet graded")
        << header() + start() + QStringList{u"J Оценка: 5"_qs, u"check 1110"_qs}
        << oks(8) + QStringList{u"refused"_qs, u"refused"_qs} << 2;
    QTest::newRow("a check of another sheet than the one graded")
        << header() + start() + check(u"1111"_qs, 4).mid(0, 3) + QStringList{u"check 1110"_qs}
        << oks(11) + QStringList{u"refused"_qs} << 2;
    QTest::newRow("a second check")
        << header() + start() + check(u"1110"_qs, 5) + check(u"1110"_qs, 5)
        << oks(12) + QStringList(4, u"refused"_qs) << 3;
    QTest::newRow("a not-done after the check")
        << header() + start() + check(u"1110"_qs, 5) + notDone(u"1110"_qs)
        << oks(12) + QStringList(3, u"refused"_qs) << 3;
    QTest::newRow("an event without its journal lines")
        << QStringList{u"signin Иванов"_qs} + QStringList{u"start easy 1"_qs}
        << QStringList{u"refused"_qs, u"refused"_qs} << 0;
    QTest::newRow("an exercise before the sign-in")
        << start() << QStringList(3, u"refused"_qs) << 0;
    QTest::newRow("a second sign-in")
        << header() + header(u"Петров"_qs) << oks(5) + QStringList(5, u"refused"_qs) << 1;
    QTest::newRow("a surname other than the journal's")
        << header().mid(0, 4) + QStringList{u"signin Петров"_qs}
        << oks(4) + QStringList{u"refused"_qs} << 0;
    QTest::newRow("a start other than the journal's")
        << header() + start().mid(0, 2) + QStringList{u"start hard 1"_qs}
        << oks(7) + QStringList{u"refused"_qs} << 1;
    QTest::newRow("variant 9") << header() +
                                      QStringList{u"J Уровень: Легкий"_qs, u"J Вариант: 9"_qs}
                               << oks(6) + QStringList{u"refused"_qs} << 1;
    QTest::newRow("answers of another level")
        << header() + start() + QStringList{u"A 11110000"_qs, u"notdone 1-0-0000"_qs}
        << oks(8) + QStringList{u"refused"_qs, u"refused"_qs} << 2;
    QTest::newRow("a line of no trainer")
        << header() + QStringList{u"J Оценка: 5 //9:00:00\tЕщё"_qs, u"line Уровень"_qs,
                                  u"J "_qs + QString(2000, QLatin1Char('x')), u"shutdown now"_qs}
        << oks(5) + QStringList(4, u"refused"_qs) << 1;

    // A line the system did not take ends its event's lines; the event is still recorded, and
    // a close that did not get its lines written can be tried again.
    QStringList failedSignIn = header();
    failedSignIn[2] = u"! "_qs + failedSignIn[2];
    failedSignIn.removeAt(3);
    QTest::newRow("a sign-in line the disk refused")
        << failedSignIn + start() << QStringList{u"ok"_qs, u"ok"_qs, u"error"_qs, u"ok"_qs} + oks(3)
        << 2;
    QTest::newRow("a close the disk refused, then again")
        << header() + start() + QStringList{u"! J "_qs + kJournalNotDone, u"notdone 1---"_qs} +
               notDone(u"1---"_qs)
        << oks(8) + QStringList{u"error"_qs} + oks(4) << 4;
}

void TestRunWriter::onlyWhatATrainerWrites()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, recordLines);
    Files files;
    QCOMPARE(replies(files, steps), expected);
    QCOMPARE(files.record.count('\n'), recordLines);
    // Every line that reached the journal is one the writer took, and nothing else did.
    QByteArray taken;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i].startsWith(u"J ") && expected[i] == u"ok")
            taken += encodeWindows1251(steps[i].sliced(2)) + " //9:41:00\r\n";
    }
    QCOMPARE(files.journal, taken);
}

// What the record says comes from the writer: its facts, its clock, its grade, its chain.
void TestRunWriter::aLessonSigned()
{
    Files files;
    const QStringList steps = header() + start() + check(u"1111"_qs, 4);
    QCOMPARE(replies(files, steps), oks(steps.size()));
    const QList<QByteArray> lines = files.record.split('\n');
    QCOMPARE(lines.size(), 4);
    QByteArray chain;
    for (int i = 0; i < 3; ++i) {
        const QByteArray& line = lines[i];
        const qsizetype mac = line.indexOf(kRecordMacMember);
        QVERIFY(mac > 0);
        const QByteArray body = line.left(mac);
        const QByteArray expected = recordMac(kKey, chain, body);
        QCOMPARE(line, body + kRecordMacMember.toByteArray() + expected + "\"}");
        chain = expected;
        const std::optional<RunEvent> event = parseRunEvent(body + "}");
        QVERIFY(event);
        QCOMPARE(event->sequence, i + 1);
        QCOMPARE(event->runId, u"run1"_qs);
        QCOMPARE(event->account, u"pupil7"_qs);
        QCOMPARE(event->computer, u"pc07"_qs);
        QCOMPARE(event->surname, u"Иванов"_qs);
        QCOMPARE(event->at.toString(Qt::ISODate), u"2026-12-22T09:41:00+03:00"_qs);
    }
    const std::optional<RunEvent> graded =
        parseRunEvent(lines[2].left(lines[2].indexOf(kRecordMacMember)) + "}");
    QVERIFY(graded);
    QCOMPARE(graded->grade, 4);
    QCOMPARE(graded->wrong, QList<int>{3});
    QCOMPARE(graded->answers, u"1111"_qs);
    QCOMPARE(graded->journal,
             (QStringList{u"Оценка: 4 //9:41:00"_qs, kJournalSeparator + u" //9:41:00"_qs}));
}

// Over its budget an event is neither in the journal nor in the record, and the run goes on
// from where the trainer is once the budget allows again.
void TestRunWriter::accountOverItsBudget()
{
    Files files;
    RunWriter writer = files.writer();
    const auto send = [&writer](const QStringList& steps) {
        QStringList out;
        for (const QString& step : steps) {
            bool fail = false;
            out << QString::fromUtf8(writer.handle(message(step, fail)).split(' ').first());
        }
        return out;
    };
    files.admit = false;
    QCOMPARE(send({header().first(), header().last()}), QStringList(2, u"refused"_qs));
    files.admit = true;
    QCOMPARE(send(start()), oks(3));
    files.admit = false;
    QCOMPARE(send(notDone(u"----"_qs).mid(0, 1) + notDone(u"----"_qs).mid(2)),
             QStringList(2, u"refused"_qs));
    files.admit = true;
    // The close that was not written is asked again, as the trainer's window asks.
    QCOMPARE(send(notDone(u"----"_qs)), oks(3));
    QCOMPARE(files.record.count('\n'), 2);
    QCOMPARE(files.journal.count('\n'), 4);
    QVERIFY(!files.journal.contains(encodeWindows1251(kJournalStars)));
}

// Two writers of one account draw on one bucket; another account and a writer without the folder
// have their own.
void TestRunWriter::budgetSharedByAnAccountsWriters()
{
    QTemporaryDir folder;
    const RateGate::Budget budget{3, 0.5};
    RateGate first(folder.path(), 1000, budget);
    RateGate second(folder.path(), 1000, budget);
    RateGate other(folder.path(), 1001, budget);
    RateGate alone(QString(), 1000, budget);
    const double t = 1.8e9;
    QVERIFY(first.admit(t));
    QVERIFY(second.admit(t));
    QVERIFY(first.admit(t + 0.1));
    QVERIFY(!second.admit(t + 0.2));
    QVERIFY(!first.admit(t + 0.3));
    QVERIFY(other.admit(t + 0.3));
    for (int i = 0; i < 3; ++i)
        QVERIFY(alone.admit(t));
    QVERIFY(!alone.admit(t));
    // Two seconds give one line back, and a long pause no more than the burst.
    QVERIFY(second.admit(t + 2.3));
    QVERIFY(!first.admit(t + 2.4));
    for (int i = 0; i < 3; ++i)
        QVERIFY(first.admit(t + 1000));
    QVERIFY(!second.admit(t + 1000));
}

QTEST_GUILESS_MAIN(TestRunWriter)
#include "tst_runwriter.moc"
