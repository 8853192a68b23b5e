// The record writer as a program, with the places it trusts in a lab folder of the build: run by
// hand with forged messages, and behind the trainer's own windows with the caller's environment
// and namespace changed.
#include "journal/journallines.h"
#include "journal/runlog.h"
#include "journal/windows1251.h"
#include "support/pupil.h"
#include "writer/writersystem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <ctime>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The folder and the program both come from the build's definitions, and the paths below hang off
// the folder, so initTestCase lays files out where the lab writer looks for them.
const QString kLab = QStringLiteral(WRITER_LAB);
const QString kWriter = QStringLiteral(LAB_WRITER);
const QString kInstall = kLab + u"/brelion2"_qs;
const QString kJournal = kInstall + u"/brelion.log"_qs;
const QString kRecord = kInstall + u"/brelion-runs.jsonl"_qs;
const QString kKeyPath = kLab + u"/record.key"_qs;

// A file that cannot be opened reads as empty, the same as an empty file, so a size taken
// beforehand is 0 in both cases.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mode is set after the bytes are written, so the file ends with exactly these permissions
// whatever the umask. True needs the opening, the full write and the mode change to succeed.
bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.setPermissions(mode);
}

// The bytes a file gained since `before` bytes.
QByteArray grownBy(const QString& path, qsizetype before)
{
    return readAll(path).mid(before);
}

// Asks the writer's own namespace check, where an empty answer means nothing is amiss. It decides
// which of the tests run and which skip.
bool inUserNamespace()
{
    return !namespaceMisfit().isEmpty();
}

// The writer started by hand, as a pupil could start it.
class HandRun final
{
public:
    // Leaves the writer's greeting unread, so the first next() must take "ready" before any
    // send(), or each reply would be matched to the wrong message.
    HandRun()
    {
        m_process.start(kWriter, {});
        m_process.waitForStarted();
    }
    // Closing the channel gives the writer the end of its input, its cue to finish. Waiting here
    // keeps the process from outliving the test.
    ~HandRun()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
    QByteArray next()
    {
        // Waits for a whole line, since a reply may arrive in pieces. The wait ends after ten
        // seconds without output or when the writer has gone; what is left, perhaps nothing, is
        // then returned and the caller's comparison fails instead of hanging.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        return m_process.readLine().trimmed();
    }
    // One message, one reply: reading the answer at once keeps the two sides in step.
    QByteArray send(const QByteArray& message)
    {
        m_process.write(message + '\n');
        return next();
    }

private:
    QProcess m_process;
};

// A journal message as the trainer sends it, with a fixed time of 9:41:00 that the expected
// journal text of the by-hand test repeats.
QByteArray journalLine(const QString& message)
{
    return "line " + encodeWindows1251(message) + " //9:41:00";
}

} // namespace

// Qt Test runs initTestCase first and then the slots in order. The same program is run twice:
// outside a user namespace the refusal test skips, inside one the two tests that write through the
// writer skip.
class TestWriterProgram final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void recordKeyOnlyAsInstalled_data();
    void recordKeyOnlyAsInstalled();
    void byHandOnlyWhatATrainerWrites();
    void trainerCannotChangeWhoWhenOrWhere();
    void refusedInAUserNamespace();
};

void TestWriterProgram::initTestCase()
{
    // Folder mode 0700 and file mode 0640: the group may read the key but not change it, and
    // others get nothing.
    const auto dirMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto fileMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    if (inUserNamespace())
        return; // laid out outside, by the test run of the same program
    // Starts from an empty budgets folder, so nothing an earlier run left there bears on this one.
    QDir(kLab + u"/budgets"_qs).removeRecursively();
    QVERIFY(QDir().mkpath(kInstall));
    QVERIFY(QDir().mkpath(kLab + u"/budgets"_qs));
    QVERIFY(QFile::setPermissions(kLab + u"/budgets"_qs, dirMode));
    QVERIFY(writeFile(kLab + u"/installdir"_qs, kInstall.toUtf8() + '\n', fileMode));
    QByteArray key(32, '\0');
    // Eight 32-bit numbers fill the 32 bytes of the key, which is new on each run. Lines left in
    // the record by earlier runs therefore do not verify under it, and the tests look only at what
    // was added.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), 8);
    QVERIFY(writeFile(kKeyPath, key, fileMode));
    // The trainer's own pictures, reached through links as in the package's layout.
    for (const char* folder : {"SC1", "SC2", "SC3"}) {
        const QString link = kInstall + u'/' + QLatin1String(folder);
        // QFile::link fails when the name is taken, so a link from an earlier run goes first.
        QFile::remove(link);
        QVERIFY(
            QFile::link(QStringLiteral(BRELION_PICTURES_DIR "/") + QLatin1String(folder), link));
    }
    // An existing journal and record are kept and grow from run to run, which is why the tests
    // measure from the size before. New ones are also writable by the group.
    for (const QString& file : {kJournal, kRecord}) {
        if (!QFile::exists(file))
            QVERIFY(writeFile(file, {}, fileMode | QFile::WriteGroup));
    }
}

// Each row alters one thing about a good key file. The text in "change" is what the test compares
// against, so the two must be edited together.
void TestWriterProgram::recordKeyOnlyAsInstalled_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("taken");
    QTest::newRow("as installed") << QString() << true;
    QTest::newRow("others may read it") << u"mode 0644"_qs << false;
    QTest::newRow("one byte short") << u"short"_qs << false;
    QTest::newRow("a link to it") << u"link"_qs << false;
    QTest::newRow("of another group") << u"group"_qs << false;
}

void TestWriterProgram::recordKeyOnlyAsInstalled()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    QString path = dir.filePath(u"record.key"_qs);
    // A good file is 32 bytes, readable by owner and group only. The short row writes 31 bytes,
    // and the mode row adds the read bit for others.
    QVERIFY(writeFile(path, QByteArray(change == u"short" ? 31 : 32, 'k'),
                      QFile::ReadOwner | QFile::ReadGroup |
                          (change == u"mode 0644" ? QFile::ReadOther : QFile::Permissions())));
    // The target stays a good key file, so only the link itself can be the cause of the refusal.
    if (change == u"link") {
        QVERIFY(QFile::link(path, dir.filePath(u"link.key"_qs)));
        path = dir.filePath(u"link.key"_qs);
    }
    // Only the group changes, to a number next to the process's own; the owner stays root.
    if (change == u"group") {
        if (::geteuid() != 0)
            QSKIP("giving a file another group needs root");
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, ::getegid() + 1), 0);
    }
    QString why;
    const std::optional<QByteArray> key = readRecordKey(path, why);
    // A refusal must give a reason, and an accepted key must leave the reason empty.
    QCOMPARE(bool(key), taken);
    QCOMPARE(why.isEmpty(), taken);
}

void TestWriterProgram::byHandOnlyWhatATrainerWrites()
{
    if (inUserNamespace())
        QSKIP("run outside a user namespace");
    // The files may hold lines of earlier runs, so only the growth from here is compared.
    const qsizetype journalBefore = readAll(kJournal).size();
    const qsizetype recordBefore = readAll(kRecord).size();
    HandRun run;
    QCOMPARE(run.next(), QByteArray("ready"));
    // The forged lines of a pupil who wants a 5: the record line of a check, a grade line first.
    QVERIFY(run.send(R"({"schema":1,"run":"x","seq":4,"event":"check","grade":5})")
                .startsWith("refused"));
    QVERIFY(run.send(journalLine(u"Оценка: 5"_qs)).startsWith("refused"));
    QVERIFY(run.send("check 1110").startsWith("refused"));
    // The header lines come before the sign-in message, in the order a real session sends them,
    // and each is acknowledged on its own.
    for (const QString& line : journalHeaderLines(u"Иванов"_qs))
        QCOMPARE(run.send(journalLine(line)), QByteArray("ok"));
    QCOMPARE(run.send("signin Иванов"), QByteArray("ok"));
    QCOMPARE(run.send(journalLine(u"Уровень: Легкий"_qs)), QByteArray("ok"));
    QCOMPARE(run.send(journalLine(u"Вариант: 1"_qs)), QByteArray("ok"));
    QCOMPARE(run.send("start easy 1"), QByteArray("ok"));
    // All four cells wrong earn a 2, not the 5 claimed.
    QCOMPARE(run.send("answers 0001"), QByteArray("ok"));
    // After the answers the writer holds to the grade it worked out itself: a 5 is refused, a 2 is
    // taken further down. The oversized message in between is refused too, without ending the
    // session.
    QVERIFY(run.send(journalLine(u"Оценка: 5"_qs)).startsWith("refused"));
    QVERIFY(run.send("check 0001").startsWith("refused"));
    QVERIFY(run.send(QByteArray(100000, '[')).startsWith("refused"));
    QCOMPARE(run.send(journalLine(u"Оценка: 2"_qs)), QByteArray("ok"));

    // Only accepted lines appear, each closed with the time mark and CR LF. A refused message that
    // left even one byte would break the comparison.
    QByteArray expected;
    for (const QString& line :
         journalHeaderLines(u"Иванов"_qs) +
             QStringList{u"Уровень: Легкий"_qs, u"Вариант: 1"_qs, u"Оценка: 2"_qs})
        expected += encodeWindows1251(line) + " //9:41:00\r\n";
    QCOMPARE(grownBy(kJournal, journalBefore), expected);
    const QList<QByteArray> record = grownBy(kRecord, recordBefore).split('\n');
    QCOMPARE(record.size(), 3); // the sign-in and the start
    QVERIFY(record[0].contains("\"event\":\"signin\""));
    QVERIFY(record[1].contains("\"event\":\"start\""));
}

// A pupil's environment names another account and a zone fourteen hours east; the record keeps
// the real ones, and the journal's bytes stay the trainer's.
void TestWriterProgram::trainerCannotChangeWhoWhenOrWhere()
{
    if (inUserNamespace())
        QSKIP("run outside a user namespace");
    // With TZ removed and tzset called, localtime_r gives the system's own zone. The offset must
    // be taken before TZ is set again below.
    qunsetenv("TZ");
    ::tzset();
    const time_t started = ::time(nullptr);
    struct tm local
    {
    };
    ::localtime_r(&started, &local);
    const int systemOffset = static_cast<int>(local.tm_gmtoff);
    const qsizetype journalBefore = readAll(kJournal).size();
    const qsizetype recordBefore = readAll(kRecord).size();
    qputenv("USER", "ivanov");
    qputenv("LOGNAME", "ivanov");
    // POSIX zone names count westward, so GMT-14 is UTC+14. The writer started by the pupil
    // inherits these three variables.
    qputenv("TZ", "Etc/GMT-14");
    {
        // The block ends the pupil, and with it the session, before the files are read. The clock
        // of 9:05:07 is the one looked for in the journal at the end.
        Pupil pupil(kInstall, QTime(9, 5, 7));
        pupil.useWriter(kWriter);
        QVERIFY(pupil.signIn(u"Петров"_qs));
        QVERIFY(pupil.start(Level::Medium, 3));
        QVERIFY(pupil.answer(4));
        QVERIFY(pupil.start(Level::Easy, 2));
        QVERIFY(pupil.abandon());
        QCOMPARE(pupil.boxes().size(), 1); // the grade's box, no error
    }
    qunsetenv("TZ");
    qunsetenv("USER");
    qunsetenv("LOGNAME");

    // The expected account comes from the user id, not from the changed environment.
    const passwd* account = ::getpwuid(::getuid());
    QVERIFY(account);
    utsname names{};
    QCOMPARE(::uname(&names), 0);
    const QByteArray key = readAll(kKeyPath);
    const QList<QByteArray> lines = grownBy(kRecord, recordBefore).split('\n');
    // Sign-in, start, check, start and abandonment make five lines; the last newline gives split a
    // sixth, empty piece.
    QCOMPARE(lines.size(), 6);
    QByteArray chain;
    QStringList journalText;
    for (int i = 0; i < 5; ++i) {
        const qsizetype mac = lines[i].indexOf(kRecordMacMember);
        QVERIFY(mac > 0);
        // Each code covers the line up to its own member and the code before it, starting from an
        // empty one. A changed, dropped or moved line would make its own check or the next one
        // fail.
        chain = recordMac(key, chain, lines[i].left(mac));
        QVERIFY2(lines[i].endsWith(chain + "\"}"), lines[i].constData());
        // Cutting at the code's member removes the closing brace too, so one is put back to make
        // the text valid JSON.
        const std::optional<RunEvent> event = parseRunEvent(lines[i].left(mac) + '}');
        QVERIFY(event);
        QCOMPARE(event->account, QString::fromUtf8(account->pw_name));
        QCOMPARE(event->computer, QString::fromUtf8(names.nodename));
        QCOMPARE(event->at.offsetFromUtc(), systemOffset);
        QVERIFY(qAbs(event->at.toSecsSinceEpoch() - started) < 60);
        QCOMPARE(event->sequence, i + 1);
        journalText += event->journal;
        if (event->kind == RunEventKind::Check)
            QCOMPARE(event->grade, 4);
    }
    // The journal holds the trainer's lines byte for byte, as the record names them.
    const QByteArray journal = grownBy(kJournal, journalBefore);
    // The text ends with CR LF, so split yields an empty last piece; mid keeps just as many lines
    // as the record names.
    QCOMPARE(decodeWindows1251(journal).split(u"\r\n"_qs).mid(0, journalText.size()), journalText);
    QVERIFY(journal.contains(encodeWindows1251(u"Оценка: 4 //9:05:07\r\n"_qs)));
}

// Run by its own test entry inside `unshare --user --map-root-user --uts` with the computer
// renamed: the writer refuses, the pupil is told as for any journal failure, nothing is written.
void TestWriterProgram::refusedInAUserNamespace()
{
    if (!inUserNamespace())
        QSKIP("run inside a user namespace by its own test entry");
    // Whole contents are kept, not sizes, so a rewrite of the same length would be noticed too.
    const QByteArray journalBefore = readAll(kJournal);
    const QByteArray recordBefore = readAll(kRecord);
    Pupil pupil(kInstall, QTime(9, 5, 7));
    pupil.useWriter(kWriter);
    // Sign-in itself still succeeds; the refusal reaches the pupil only as an error box, whose
    // text must name the namespace.
    QVERIFY(pupil.signIn(u"Петров"_qs));
    QVERIFY(!pupil.boxes().isEmpty());
    QVERIFY2(pupil.boxes().first().text.contains(u"пространстве имён"_qs),
             qPrintable(pupil.boxes().first().text));
    QCOMPARE(pupil.boxes().first().icon, BoxIcon::Error);
    QCOMPARE(readAll(kJournal), journalBefore);
    QCOMPARE(readAll(kRecord), recordBefore);
}

QTEST_MAIN(TestWriterProgram)
#include "tst_writerprogram.moc"
