// The run record cut into lines as it arrives, in chunks of any size, and read on other threads:
// every line comes back in the file's order, read as it reads on its own, whatever the chunks and
// the threads; a line longer than any record line is skipped, never held.
#include "journal/journallines.h"
#include "journal/journaltext.h"
#include "journal/runlog.h"
#include "journal/windows1251.h"
#include "teacher/recordreadahead.h"

#include <QTemporaryDir>
#include <QTest>

using reading::RecordReadAhead;

namespace {

QByteArray eventLine(int sequence, RunEventKind kind, const QString& surname)
{
    RunEvent event;
    event.runId = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.sequence = sequence;
    event.at = QDateTime(QDate(2026, 9, 1), QTime(9, 0, sequence), Qt::OffsetFromUTC, 3 * 3600);
    event.computer = QStringLiteral("pc-1");
    event.account = QStringLiteral("pupil");
    event.surname = surname;
    event.kind = kind;
    if (kind != RunEventKind::SignIn) {
        event.level = Level::Easy;
        event.variant = 1;
        event.journal = {
            QStringLiteral("Уровень: Легкий //9:00:%1").arg(sequence, 2, 10, QLatin1Char('0')),
            QStringLiteral("Вариант: 1 //9:00:01")};
    } else {
        event.journal = {QStringLiteral("Фамилия: %1 //9:00:00").arg(surname)};
    }
    return runEventLine(event);
}

// What a line reads as, to be compared: skipped, or whether it is an event, its sequence, its
// journal lines' keys and its first time.
QString seen(bool skipped, const reading::ParsedRecordLine& line)
{
    if (skipped)
        return QStringLiteral("skipped");
    if (line.blank)
        return QStringLiteral("blank");
    QString text = line.facts ? QStringLiteral("event %1").arg(line.facts->sequence)
                              : QStringLiteral("not ours");
    for (const quint64 key : line.keys)
        text += QStringLiteral(" %1").arg(key, 0, 16);
    text += QLatin1Char(' ');
    text += QStringView(line.firstTime.constData(), line.firstTime.size());
    text += QStringLiteral(" (%1 bytes)").arg(line.line.size());
    return text;
}

} // namespace

class TestRecordReadAhead final : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryLineInOrder_data();
    void readsEveryLineInOrder();
    void keysAJournalLineAsItsRecordLine_data();
    void keysAJournalLineAsItsRecordLine();
    void looksUpJournalLinesAhead_data();
    void looksUpJournalLinesAhead();
    void readsTheFileInTurn_data();
    void readsTheFileInTurn();
};

void TestRecordReadAhead::readsEveryLineInOrder_data()
{
    QTest::addColumn<int>("chunk");      // bytes pushed at a time
    QTest::addColumn<int>("threads");    // besides the taking one
    QTest::addColumn<int>("taken");      // chunks queued before the oldest is taken; 0: all
    QTest::addColumn<bool>("longLines"); // with lines as long as a record line may be, and longer

    for (const int threads : {0, 3}) {
        for (const int chunk : {1, 7, 300, 1 << 18, 1 << 22}) {
            for (const int taken : {1, 0})
                QTest::addRow("%d-byte chunks, %d threads, %s", chunk, threads,
                              taken ? "taken one by one" : "all queued first")
                    << chunk << threads << taken << (chunk >= 300);
        }
    }
}

void TestRecordReadAhead::readsEveryLineInOrder()
{
    QFETCH(int, chunk);
    QFETCH(int, threads);
    QFETCH(int, taken);
    QFETCH(bool, longLines);

    // Ours, a blank line, another program's, CR LF, one just as long as a record line may be,
    // one a byte longer, and a last one whose end has not been written yet.
    const qsizetype limit = reading::kMaxRecordLineBytes;
    QList<QByteArray> lines;
    for (int i = 1; i <= 40; ++i)
        lines << eventLine(i, i == 1 ? RunEventKind::SignIn : RunEventKind::Start,
                           QStringLiteral("Иванов"))
                     .chopped(1);
    lines.insert(3, "   ");
    lines.insert(5, "{\"not\":\"ours\"}");
    lines[7] += '\r';
    if (longLines) {
        lines.insert(9, QByteArray(limit, 'x'));
        lines.insert(11, QByteArray(limit + 1, 'y'));
        lines.insert(12, QByteArray(3 * limit, 'z'));
    }
    QByteArray bytes = lines.join('\n') + '\n' + eventLine(41, RunEventKind::Start, {}).left(60);

    QStringList expected;
    for (const QByteArray& line : std::as_const(lines))
        expected << seen(line.size() > limit, reading::parseRecordLine(line));

    RecordReadAhead readAhead(threads);
    QStringList read;
    const auto take = [&read, &readAhead] {
        const RecordReadAhead::Batch batch = readAhead.pop();
        for (size_t i = 0; i < batch.lines.size(); ++i)
            read << seen(batch.skipped[i], batch.lines[i]);
    };
    for (qsizetype from = 0; from < bytes.size(); from += chunk) {
        readAhead.push(bytes.mid(from, chunk));
        if (taken > 0 && readAhead.queued() >= readAhead.depth())
            take();
    }
    while (readAhead.queued() > 0)
        take();
    QCOMPARE(read, expected);
    QVERIFY(readAhead.hasPending());

    // Its end comes: the last line is read whole.
    readAhead.push(eventLine(41, RunEventKind::Start, {}).mid(60));
    take();
    QCOMPARE(read.size(), expected.size() + 1);
    QCOMPARE(read.last(), seen(false, reading::parseRecordLine(
                                          eventLine(41, RunEventKind::Start, {}).chopped(1))));
    QVERIFY(read.last().startsWith(QLatin1String("event 41")));
    QVERIFY(!readAhead.hasPending());

    // Cleared, as for a file read anew, nothing of what came before is left.
    readAhead.push("{\"half");
    readAhead.clear();
    readAhead.push(lines.first() + '\n');
    read.clear();
    take();
    QCOMPARE(read, QStringList{expected.first()});
}

void TestRecordReadAhead::keysAJournalLineAsItsRecordLine_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the journal line
    QTest::addColumn<bool>("fromBytes");   // looked up without decoding it
    QTest::addColumn<int>("grade");
    QTest::addColumn<bool>("surname");
    const auto cp = [](const QString& text) { return encodeWindows1251(text); };
    const QString grade = QStringLiteral("Оценка: 4 //9:44:50");
    QTest::newRow("grade") << cp(grade) << true << 4 << false;
    QTest::newRow("grade off the scale")
        << cp(QStringLiteral("Оценка: 7 //9:44:50")) << true << 0 << false;
    QTest::newRow("surname") << cp(QStringLiteral("Фамилия: Іваненко //9:41:02")) << true << 0
                             << true;
    QTest::newRow("separator") << cp(QStringLiteral("-=-=-=-=-=-=-=-=-=-=-=-=-=- //9:41:02"))
                               << true << 0 << false;
    // The same texts saved again as UTF-8 by an editor: keyed as the trainer's lines are.
    QTest::newRow("grade in UTF-8") << grade.toUtf8() << false << 4 << false;
    QTest::newRow("surname in UTF-8, a letter the code page lacks")
        << QStringLiteral("Фамилия: Ğül 😀 //9:41:02").toUtf8() << false << 0 << true;
    QTest::newRow("grade in other digits")
        << QStringLiteral("Оценка: \u0665 //9:44:50").toUtf8() << false << 5 << false;
    QTest::newRow("control") << cp(QStringLiteral("Фамилия:\tИванов //9:41:02")) << false << 0
                             << false;
    QTest::newRow("the byte the code page leaves out")
        << cp(QStringLiteral("Фамилия: ")) + "\x98" + cp(QStringLiteral(" //9:41:02")) << false << 0
        << true;
    QTest::newRow("begins with a space")
        << cp(QStringLiteral(" Оценка: 5 //9:44:50")) << false << 0 << false;
    QTest::newRow("begins with a no-break space") << QByteArray("\xA0x") << false << 0 << false;
}

// A journal line read from its bytes and a record line naming it as its text must meet under one
// key, or the record's run loses the line: the key, the grade and the surname line's mark are those
// of the decoded text, and of the record line.
void TestRecordReadAhead::keysAJournalLineAsItsRecordLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fromBytes);
    QFETCH(int, grade);
    QFETCH(bool, surname);
    const QString text = decodeJournalLine(bytes);
    const reading::LineLookup slow = reading::lookUp(text);
    QCOMPARE(slow.grade, grade);
    QCOMPARE(slow.surname, surname);
    const std::optional<reading::LineLookup> fast = reading::lookUpBytes(bytes);
    QCOMPARE(fast.has_value(), fromBytes);
    if (fast) {
        QCOMPARE(fast->key, slow.key);
        QCOMPARE(fast->grade, slow.grade);
        QCOMPARE(fast->surname, slow.surname);
    }
    RunEvent event;
    event.runId = QStringLiteral("0123456789abcdef0123456789abcdef");
    event.sequence = 2;
    event.at = QDateTime(QDate(2026, 9, 1), QTime(9, 44, 50), Qt::OffsetFromUTC, 3 * 3600);
    event.kind = RunEventKind::Start;
    event.level = Level::Easy;
    event.variant = 1;
    event.journal = {text, QStringLiteral("Вариант: 1 //9:44:50")};
    const reading::ParsedRecordLine record =
        reading::parseRecordLine(runEventLine(event).chopped(1));
    QVERIFY(record.facts);
    QCOMPARE(record.keys.size(), 2);
    QCOMPARE(record.keys.first(), slow.key);
    QVERIFY(record.keys.last() != slow.key);
}

void TestRecordReadAhead::looksUpJournalLinesAhead_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("on the taking thread") << 0;
    QTest::newRow("on three threads") << 3;
}

// Chunks of the journal looked up on the threads come back in order, each line as lookUpBytes()
// has it; a line the journal's splitter cuts otherwise than at its LF is not taken for one of
// them.
void TestRecordReadAhead::looksUpJournalLinesAhead()
{
    QFETCH(int, threads);
    const auto cp = [](const QString& text) { return encodeWindows1251(text); };
    QList<QByteArray> chunks;
    for (int c = 0; c < 6; ++c)
        chunks << cp(QStringLiteral("Оценка: %1 //9:44:5%1\r\n").arg(c % 4 + 2)) +
                      cp(QStringLiteral(" пробел впереди //9:44:50\n")) +
                      cp(kJournalSeparator + QStringLiteral(" //9:44:50\n")) +
                      "begun, and ended in the next chunk";
    RecordReadAhead readAhead(threads);
    for (const QByteArray& chunk : std::as_const(chunks))
        readAhead.lookUp(chunk);
    QCOMPARE(readAhead.lookUpsQueued(), chunks.size());
    for (int c = 0; c < chunks.size(); ++c) {
        const RecordReadAhead::JournalLines lines = readAhead.lookedUp();
        QCOMPARE(lines.bytes, chunks[c]);
        QCOMPARE(lines.lines.size(), size_t(3));
        const QByteArrayView bytes(lines.bytes);
        const QList<qsizetype> starts{0, bytes.indexOf('\n') + 1,
                                      bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1};
        size_t next = 0;
        for (int i = 0; i < 3; ++i) {
            const qsizetype end = bytes.indexOf('\n', starts[i]);
            QByteArrayView line = bytes.sliced(starts[i], end - starts[i]);
            if (line.endsWith('\r'))
                line.chop(1);
            const auto* found = lines.find(line, next);
            QVERIFY(found);
            const std::optional<reading::LineLookup> expected = reading::lookUpBytes(line);
            QCOMPARE(found->lookup().has_value(), expected.has_value());
            if (expected) {
                QCOMPARE(found->lookup()->key, expected->key);
                QCOMPARE(found->lookup()->grade, expected->grade);
            }
            // Not twice, nor with its CR, nor a line of other bytes, nor the line left unended.
            size_t again = 0;
            QVERIFY(!lines.find(bytes.sliced(starts[i], end - starts[i] + 1), again));
        }
        QCOMPARE(lines.lines[0].lookup()->grade, c % 4 + 2);
        QVERIFY(!lines.lines[1].looked); // a line that begins with a space is looked up as text
        size_t past = 0;
        QVERIFY(!lines.find(bytes.sliced(bytes.lastIndexOf('\n') + 1), past));
        // The same bytes elsewhere are not its lines.
        const QByteArray copy(chunks[c].constData(), chunks[c].size());
        const qsizetype firstEnd = copy.indexOf('\r');
        size_t fromStart = 0;
        QVERIFY(!lines.find(QByteArrayView(copy).first(firstEnd), fromStart));
    }
    QCOMPARE(readAhead.lookUpsQueued(), 0);
}

void TestRecordReadAhead::readsTheFileInTurn_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("threads");
    for (const int threads : {0, 3}) {
        for (const int chunk : {7, 300, 1 << 18})
            QTest::addRow("%d-byte chunks, %d threads", chunk, threads) << chunk << threads;
    }
}

// The chunks read from the file on the threads come back in the file's order, their lines as
// they read on their own; none is read past the file's end, until the queue is empty and it is
// read on.
void TestRecordReadAhead::readsTheFileInTurn()
{
    QFETCH(int, chunk);
    QFETCH(int, threads);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("runs.jsonl")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QList<QByteArray> lines;
    for (int i = 1; i <= 60; ++i)
        lines << eventLine(i, i == 1 ? RunEventKind::SignIn : RunEventKind::Start,
                           QStringLiteral("Петров"))
                     .chopped(1);
    QVERIFY(file.write(lines.join('\n') + '\n') > 0);
    QVERIFY(file.seek(0));
    QStringList expected;
    for (const QByteArray& line : std::as_const(lines))
        expected << seen(false, reading::parseRecordLine(line));

    RecordReadAhead readAhead(threads);
    QStringList read;
    bool ended = false;
    int afterEnd = 0;
    while (!ended || readAhead.queued() > 0) {
        while (readAhead.queued() < readAhead.depth() + 2)
            readAhead.pushRead(&file, chunk);
        const RecordReadAhead::Batch batch = readAhead.pop();
        QVERIFY(!batch.failed);
        if (ended)
            ++afterEnd;
        ended = ended || batch.end;
        QVERIFY(!ended || batch.bytes.isEmpty());
        for (size_t i = 0; i < batch.lines.size(); ++i)
            read << seen(batch.skipped[i], batch.lines[i]);
        if (ended)
            break;
    }
    while (readAhead.queued() > 0) {
        const RecordReadAhead::Batch batch = readAhead.pop();
        QVERIFY(batch.end);
        QVERIFY(batch.bytes.isEmpty());
        ++afterEnd;
    }
    QCOMPARE(read, expected);
    QVERIFY(afterEnd > 0);

    // Chunks asked for past the end are not read, whatever the file holds by their turn.
    if (threads == 0) {
        readAhead.pushRead(&file, chunk);
        readAhead.pushRead(&file, chunk);
        const qint64 end = file.pos();
        QVERIFY(readAhead.pop().end); // read, at the end
        QVERIFY(file.write(lines.first() + '\n') > 0);
        QVERIFY(file.seek(end));
        const RecordReadAhead::Batch past = readAhead.pop();
        QVERIFY(past.end);
        QVERIFY(past.bytes.isEmpty());
        QCOMPARE(file.pos(), end);
        QVERIFY(file.resize(end));
    }

    // A line written since: read once the file is looked at anew.
    const QByteArray more = eventLine(61, RunEventKind::Start, {});
    const qint64 at = file.pos();
    QVERIFY(file.seek(file.size()));
    QVERIFY(file.write(more) == more.size());
    QVERIFY(file.seek(at));
    read.clear();
    for (bool end = false; !end;) {
        readAhead.pushRead(&file, chunk);
        const RecordReadAhead::Batch batch = readAhead.pop();
        end = batch.end;
        for (size_t i = 0; i < batch.lines.size(); ++i)
            read << seen(batch.skipped[i], batch.lines[i]);
    }
    QCOMPARE(read, QStringList{seen(false, reading::parseRecordLine(more.chopped(1)))});
}

QTEST_GUILESS_MAIN(TestRecordReadAhead)
#include "tst_recordreadahead.moc"
