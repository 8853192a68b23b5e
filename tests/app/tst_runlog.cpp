// The run record's lines as the trainer writes them.
#include "journal/runlog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The line as Qt's JSON document wrote it before the record had a writer of its own: the lines
// already in every record were written like this, and readers have been built on them.
QByteArray documentLine(const RunEvent& event)
{
    // Indexed by the number of the RunEventKind, so the names have to stand in the order of the
    // enumerators.
    const char* kinds[] = {"signin", "start", "check", "notdone"};
    // QJsonObject keeps its members sorted by key, so the order here and of the inserts below has
    // no effect: "account" comes first in the line and "wrong" last.
    QJsonObject object{
        {u"schema"_qs, kRunRecordSchema},
        {u"run"_qs, event.runId},
        {u"seq"_qs, event.sequence},
        {u"at"_qs, event.at.toString(Qt::ISODateWithMs)},
        {u"computer"_qs, event.computer},
        {u"account"_qs, event.account},
        {u"surname"_qs, event.surname},
        {u"event"_qs, QString::fromLatin1(kinds[static_cast<int>(event.kind)])},
    };
    // A sign-in precedes any choice of level, so its line leaves both members out instead of
    // writing them as null or zero.
    if (event.kind != RunEventKind::SignIn) {
        object.insert(u"level"_qs, QString::fromLatin1(levelFacts(event.level).name));
        object.insert(u"variant"_qs, event.variant);
    }
    if (event.kind == RunEventKind::Check) {
        object.insert(u"grade"_qs, event.grade);
        QJsonArray wrong;
        for (int cell : event.wrong)
            wrong.append(cell);
        object.insert(u"wrong"_qs, wrong);
    }
    // A set that was not done still records its answers, but has neither a grade nor a list of
    // wrong cells.
    if (event.kind == RunEventKind::Check || event.kind == RunEventKind::NotDone)
        object.insert(u"answers"_qs, event.answers);
    object.insert(u"journal"_qs, QJsonArray::fromStringList(event.journal));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Every UTF-16 code unit once, lone surrogates and the one pair they happen to form included.
QString everyCodeUnit()
{
    QString text;
    // The counter is wider than 16 bits because a char16_t could never exceed 0xFFFF and the loop
    // would not end. The one pair arises where 0xDBFF is followed by 0xDC00.
    for (char32_t unit = 1; unit <= 0xFFFF; ++unit)
        text += QChar(static_cast<char16_t>(unit));
    return text;
}

} // namespace

class TestRunLog final : public QObject
{
    Q_OBJECT

private slots:
    void bytesAsTheyHaveAlwaysBeen_data();
    void bytesAsTheyHaveAlwaysBeen();
    void signedLinesChainTheirMacs();
};

void TestRunLog::bytesAsTheyHaveAlwaysBeen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("text");

    // The "at" member for this moment reads 2026-12-22T09:44:50.123+03:00.
    const QDateTime moscow(QDate(2026, 12, 22), QTime(9, 44, 50, 123), Qt::OffsetFromUTC, 3 * 3600);
    const QString pupil = u"Примеров \"Ю\" \\ 🙂 /\x7f"_qs;
    QTest::newRow("sign-in") << int(RunEventKind::SignIn) << moscow << pupil;
    QTest::newRow("start") << int(RunEventKind::Start) << moscow << pupil;
    QTest::newRow("check") << int(RunEventKind::Check) << moscow << pupil;
    QTest::newRow("not done") << int(RunEventKind::NotDone) << moscow << pupil;
    QTest::newRow("every code unit") << int(RunEventKind::Check) << moscow << everyCodeUnit();
    QTest::newRow("UTC") << int(RunEventKind::Check)
                         << QDateTime(QDate(2027, 1, 3), QTime(0, 0), Qt::UTC) << u"a"_qs;
    QTest::newRow("offset 0") << int(RunEventKind::Check)
                              << QDateTime(QDate(2027, 1, 3), QTime(0, 0), Qt::OffsetFromUTC, 0)
                              << u"a"_qs;
    // The offset is -12600 seconds, written as -03:30; the sign must cover the minutes too.
    QTest::newRow("half hours west") << int(RunEventKind::Start)
                                     << QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59, 999),
                                                  Qt::OffsetFromUTC, -(3 * 3600 + 1800))
                                     << u"a"_qs;
    // Year 1 has to be padded to four digits, and 7 milliseconds to three:
    // 0001-01-01T00:00:00.007+14:00.
    QTest::newRow("fourteen hours east")
        << int(RunEventKind::Start)
        << QDateTime(QDate(1, 1, 1), QTime(0, 0, 0, 7), Qt::OffsetFromUTC, 14 * 3600) << u"a"_qs;
    // An invalid time and a null text both become empty JSON strings, not null.
    QTest::newRow("no time") << int(RunEventKind::NotDone) << QDateTime() << QString();
    // ISO 8601 text in Qt ends with the year 9999, so "at" is an empty string here although the
    // time itself is valid.
    QTest::newRow("after the year 9999")
        << int(RunEventKind::SignIn)
        << QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 3600) << u"a"_qs;
}

// Both writers get the same event, and the whole lines are compared byte for byte. Level, grade,
// answers and wrong cells are filled in for every kind, so a writer that puts out a member its
// kind must not have is caught.
void TestRunLog::bytesAsTheyHaveAlwaysBeen()
{
    QFETCH(int, kind);
    QFETCH(QDateTime, at);
    QFETCH(QString, text);
    RunEvent event;
    event.runId = u"0123456789abcdef0123456789abcdef"_qs;
    // Larger than 32 bits can hold, and it must still be written as plain digits.
    event.sequence = 1234567890123LL;
    event.at = at;
    event.computer = text;
    event.account = u"pupil7"_qs;
    event.surname = text;
    event.kind = static_cast<RunEventKind>(kind);
    event.level = Level::Hard;
    event.variant = 8;
    event.grade = 4;
    event.answers = u"0110100101101--1"_qs;
    event.wrong = {2, 9, 15};
    event.journal = {u"Оценка: 4 //9:44:50"_qs, text, QString()};
    QCOMPARE(runEventLine(event), documentLine(event));
    // With the lists emptied, the members must remain as [] and not disappear.
    event.journal.clear();
    event.wrong.clear();
    QCOMPARE(runEventLine(event), documentLine(event));
}

void TestRunLog::signedLinesChainTheirMacs()
{
    // RFC 4231, test case 2: the MAC is HMAC-SHA256 over the previous MAC's text and the body.
    const QByteArray rfc = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
    QCOMPARE(recordMac("Jefe", "", "what do ya want for nothing?"), rfc);
    // The same message split between the two arguments gives the same MAC, so nothing is put
    // between the previous MAC and the body.
    QCOMPARE(recordMac("Jefe", "what do ya want ", "for nothing?"), rfc);

    const QByteArray key(32, '\x5a');
    RunEvent event;
    event.runId = u"0123456789abcdef0123456789abcdef"_qs;
    event.sequence = 1;
    event.surname = u"Иванов"_qs;
    // Empty before the first record; each call reads the previous MAC from it and leaves the new
    // one there.
    QByteArray chain;
    const QByteArray first = signedRunEventLine(event, key, chain);
    // Copied now, because the next call overwrites chain.
    const QByteArray firstMac = chain;
    event.sequence = 2;
    event.kind = RunEventKind::Start;
    const QByteArray second = signedRunEventLine(event, key, chain);

    // The unsigned line's members, then the MAC as the last one.
    const QByteArray body = runEventLine(event).chopped(2);
    // chopped(2) took off the closing brace and the line feed, which return here after the MAC.
    QCOMPARE(second, body + ",\"mac\":\"" + chain + "\"}\n");
    // SHA-256 gives 32 bytes, written as two hex digits each.
    QCOMPARE(chain.size(), 64);
    QCOMPARE(chain, recordMac(key, firstMac, body));
    // Cutting the line where the MAC member starts recovers the signed body, as a reader of the
    // record would.
    QCOMPARE(firstMac, recordMac(key, "", first.left(first.indexOf(kRecordMacMember))));
    QVERIFY(chain != recordMac(key, "", body)); // the second line depends on the first
}

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
