#include "platform/fileappend.h"
#include "platform/paths.h"
#include "support/lockholder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// File modes do not stop root, so as root the append runs in a child that has become the
// unprivileged user "nobody". Returns the error text, or an empty text when the append worked.
QString appendFailureAsPlainUser(const QString& path, const QByteArray& bytes)
{
    if (::geteuid() != 0) {
        const AppendResult result = appendToFile(path, bytes);
        return result.ok ? QString() : result.errorText;
    }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return u"pipe failed"_qs;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const AppendResult result = appendToFile(path, bytes);
        const QByteArray words = result.ok ? QByteArray() : result.errorText.toUtf8();
        if (::write(pipeFds[1], words.constData(), size_t(words.size())) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray words;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        words.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return u"child could not run as a plain user"_qs;
    return QString::fromUtf8(words);
}

} // namespace

class TestFileAppend final : public QObject
{
    Q_OBJECT

private slots:
    void createsThenAppends();
    void failures_data();
    void failures();
    void readOnlyFile();
    void plantedInThePlace_data();
    void plantedInThePlace();
    void lockHeldElsewhere();
    void writerOnlyWhenSetgid_data();
    void writerOnlyWhenSetgid();
};

void TestFileAppend::createsThenAppends()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"brelion.log"_qs);
    QVERIFY(appendToFile(path, "first").ok);
    QVERIFY(appendToFile(path, "second\r\n").ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A file whose last line was cut short gets the new line on a line of its own.
    QCOMPARE(file.readAll(), QByteArray("first\r\nsecond\r\n"));
}

void TestFileAppend::failures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("prepare");

    QTest::newRow("missing folder") << u"absent/brelion.log"_qs << QString();
    QTest::newRow("folder named like the file") << u"brelion.log"_qs << u"dir"_qs;
    QTest::newRow("folder that is a file") << u"plain/brelion.log"_qs << u"file"_qs;
}

void TestFileAppend::failures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, prepare);

    QTemporaryDir dir;
    if (prepare == u"dir")
        QVERIFY(QDir(dir.path()).mkdir(u"brelion.log"_qs));
    if (prepare == u"file") {
        QFile plain(dir.filePath(u"plain"_qs));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    const AppendResult result = appendToFile(dir.filePath(relativePath), "line\r\n");
    QVERIFY(!result.ok);
    QVERIFY2(!result.errorText.isEmpty(), "the system's words for the failure");
}

void TestFileAppend::readOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ExeOwner | QFile::ReadOther |
                                                  QFile::ExeOther));
    const QString path = dir.filePath(u"brelion.log"_qs);
    QVERIFY(appendToFile(path, "a\r\n").ok);
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));

    QCOMPARE(appendFailureAsPlainUser(path, "b\r\n"), systemErrorText(EACCES));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a\r\n"));
}

// What a pupil may plant in the journal's place where the folder is writable: the append is
// refused at once, and neither the link's target nor anything else is written or created.
void TestFileAppend::plantedInThePlace_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("link to a victim's file") << u"link"_qs;
    QTest::newRow("link to a file not there yet") << u"dangling"_qs;
    QTest::newRow("FIFO nobody reads") << u"fifo"_qs;
}

void TestFileAppend::plantedInThePlace()
{
    QFETCH(QString, planted);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"brelion.log"_qs);
    const QString victim = dir.filePath(u"profile"_qs);
    if (planted == u"link") {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("mine\n"), 5);
    }
    if (planted == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    else
        QVERIFY(QFile::link(victim, path));

    // A blocked open would never come back: the test would hang, not pass.
    const AppendResult result = appendToFile(path, "line\r\n");
    QVERIFY(!result.ok);
    QVERIFY(!result.errorText.isEmpty());
    QFile file(victim);
    if (planted == u"link") {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mine\n"));
    } else {
        QVERIFY(!file.exists());
    }
}

// Whoever keeps the writers' lock, a line waits for it a bounded time and is then appended all the
// same, whole and where it belongs.
void TestFileAppend::lockHeldElsewhere()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"brelion.log"_qs);
    QVERIFY(appendToFile(path, "first\r\n").ok);
    LockHolder holder(path);
    QVERIFY(holder.holding());

    QElapsedTimer timer;
    timer.start();
    QVERIFY(appendToFile(path, "second\r\n").ok);
    QVERIFY(appendToFile(path, "third\r\n").ok);
    const qint64 ms = timer.elapsed();
    // 50 ms of waiting a line, with room for a loaded machine and the sanitizers.
    QVERIFY2(ms < 2 * 50 + 100, qPrintable(QString::number(ms) + u" ms for two lines"_qs));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("first\r\nsecond\r\nthird\r\n"));
}

// The trainer talks to a record writer only where one was installed with its group's rights; a
// copy laid out by hand (no setgid bit) leaves the appends to the trainer.
void TestFileAppend::writerOnlyWhenSetgid_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<bool>("used");
    QTest::newRow("installed setgid") << u"setgid"_qs << true;
    QTest::newRow("copied by hand") << u"plain"_qs << false;
    QTest::newRow("a folder of that name") << u"folder"_qs << false;
    QTest::newRow("not there") << QString() << false;
}

void TestFileAppend::writerOnlyWhenSetgid()
{
    QFETCH(QString, made);
    QFETCH(bool, used);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"brelion-writer"_qs);
    if (made == u"folder") {
        QVERIFY(QDir(dir.path()).mkdir(u"brelion-writer"_qs));
    } else if (!made.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const mode_t mode = made == u"setgid" ? 02755 : 0755;
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    QCOMPARE(setgidProgramAt(path), used ? path : QString());
}

QTEST_APPLESS_MAIN(TestFileAppend)
#include "tst_fileappend.moc"
