// A journal that cannot be written: the default error box with the system's own words, the
// program goes on, and once the fault is gone the next line reaches the file whole.
#include "platform/fileappend.h"
#include "support/signin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

enum class Fault
{
    FullDevice,
    FillsUpInsideTheLine,
    ReadOnlyFile,
    FolderNamedLikeJournal,
    MissingFolder,
    FolderIsFile
};

// A file size limit for this process: the disk "fills up" that many bytes further on. Writing
// past it fails with EFBIG instead of killing the process.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
};

// Root may write into any file, whatever its mode; these journals are tried as the unprivileged
// user "nobody" then, as a pupil's account would meet them. Groups go too: root's group owns the
// test's files, and its group bits would decide in place of the others' bits.
class UnprivilegedScope final
{
public:
    UnprivilegedScope()
    {
        if (::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        const int count = ::getgroups(0, nullptr);
        m_groups.resize(count > 0 ? size_t(count) : 0);
        if (count < 0 || ::getgroups(count, m_groups.data()) != count ||
            ::setgroups(0, nullptr) != 0 || ::setegid(gid) != 0 || ::seteuid(uid) != 0) {
            restore();
            m_failed = true;
            return;
        }
        m_active = true;
    }
    ~UnprivilegedScope()
    {
        if (m_active)
            restore();
    }
    bool failed() const { return m_failed; }

private:
    void restore()
    {
        (void)::seteuid(0);
        (void)::setegid(0);
        (void)::setgroups(m_groups.size(), m_groups.data());
    }

    std::vector<gid_t> m_groups;
    bool m_active = false;
    bool m_failed = false;
};

// Journal bytes as an earlier run left them, line breaks included.
QByteArray windows1251(const QString& text)
{
    return encodeWindows1251(text);
}

const QString kEarlierRun = QStringLiteral("Фамилия: Сидоров //8:00:00\r\n");

} // namespace

class TestWriteFaults final : public QObject
{
    Q_OBJECT

private slots:
    void faultShowsSystemWordsAndProgramGoesOn_data();
    void faultShowsSystemWordsAndProgramGoesOn();
    void cutLastLineGetsNoLineGluedOn_data();
    void cutLastLineGetsNoLineGluedOn();
    void journalPupilsMayOnlyAppendTo();
};

void TestWriteFaults::faultShowsSystemWordsAndProgramGoesOn_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("cutShort"); // bytes of the failed line that reached the file

    QTest::newRow("journal on a full device") << Fault::FullDevice << ENOSPC << 0;
    QTest::newRow("no room left inside the line") << Fault::FillsUpInsideTheLine << EFBIG << 20;
    QTest::newRow("read-only journal") << Fault::ReadOnlyFile << EACCES << 0;
    QTest::newRow("folder named like the journal") << Fault::FolderNamedLikeJournal << EISDIR << 0;
    QTest::newRow("installation folder missing") << Fault::MissingFolder << ENOENT << 0;
    QTest::newRow("installation folder is a file") << Fault::FolderIsFile << ENOTDIR << 0;
}

void TestWriteFaults::faultShowsSystemWordsAndProgramGoesOn()
{
    QFETCH(Fault, fault);
    QFETCH(int, error);
    QFETCH(int, cutShort);

    QTemporaryDir root;
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
    QString installDir = root.path();
    const QString journal = installDir + QStringLiteral("/brelion.log");
    QByteArray before;
    std::function<void()> repair;

    switch (fault) {
    case Fault::FullDevice:
        // The journal's append follows no link, so the full device itself takes the journal's
        // place; making a device node is root's alone.
        if (::geteuid() != 0)
            QSKIP("a device node in the journal's place needs root");
        QCOMPARE(::mknod(QFile::encodeName(journal).constData(), S_IFCHR | 0666, ::makedev(1, 7)),
                 0);
        repair = [journal] { QVERIFY(QFile::remove(journal)); };
        break;
    case Fault::FillsUpInsideTheLine: {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        before = windows1251(kEarlierRun);
        file.write(before);
        repair = [] {};
        break;
    }
    case Fault::ReadOnlyFile: {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        before = windows1251(kEarlierRun);
        file.write(before);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadOther));
        repair = [journal] {
            QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ReadOther | QFile::WriteOther));
        };
        break;
    }
    case Fault::FolderNamedLikeJournal:
        QVERIFY(QDir().mkdir(journal));
        repair = [journal] { QVERIFY(QDir().rmdir(journal)); };
        break;
    case Fault::MissingFolder:
        installDir = root.filePath(QStringLiteral("brelion2"));
        repair = [installDir] { QVERIFY(QDir().mkdir(installDir)); };
        break;
    case Fault::FolderIsFile: {
        installDir = root.filePath(QStringLiteral("brelion2"));
        QFile file(installDir);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        repair = [installDir] {
            QVERIFY(QFile::remove(installDir));
            QVERIFY(QDir().mkdir(installDir));
        };
        break;
    }
    }

    TrainerRun run;
    run.key.value.text = installDir;
    QVERIFY(run.create());
    run.login->show();
    typeText(run.login->findChild<QLineEdit*>(QStringLiteral("Edit1")), QStringLiteral("Петров"));
    auto* ok = run.login->findChild<QPushButton*>(QStringLiteral("Button1"));
    if (fault == Fault::ReadOnlyFile) {
        UnprivilegedScope scope;
        if (scope.failed())
            QSKIP("running as root and unable to act as an unprivileged user");
        QTest::mouseClick(ok, Qt::LeftButton);
    } else if (fault == Fault::FillsUpInsideTheLine) {
        FileSizeLimit limit(rlim_t(before.size() + cutShort));
        QTest::mouseClick(ok, Qt::LeftButton);
    } else {
        QTest::mouseClick(ok, Qt::LeftButton);
    }
    const QByteArray left = before + QByteArray(cutShort, '*');

    // The header failed: one default error box with the system's words, the whole header kept
    // for the next line, and the trainee is in the level and variant window.
    QCOMPARE(run.boxes.shown.size(), 1);
    const QString text = run.boxes.shown.at(0).text;
    QVERIFY2(text.contains(installDir + QStringLiteral("/brelion.log")) &&
                 text.contains(systemErrorText(error)),
             qPrintable(text));
    QCOMPARE(run.boxes.shown.at(0).caption, QStringLiteral("Brelion 2.0"));
    QCOMPARE(run.boxes.shown.at(0).icon, BoxIcon::Error);
    QVERIFY(!run.login->isVisible());
    TMainForm* mainForm = run.context.MainForm;
    QVERIFY(mainForm && mainForm->isVisible());
    QCOMPARE(run.exitStatus, -1);
    QFile written(installDir + QStringLiteral("/brelion.log"));
    const QFileInfo info(written);
    if (info.isFile() && !info.isSymLink()) { // /dev/full would read as endless zeros
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), left);
        written.close();
    }

    // The fault goes away; the program was never restarted and writes whole lines again, first
    // the header the fault kept back, every line of it.
    repair();
    QTest::mouseClick(mainForm->findChild<QRadioButton*>(QStringLiteral("RadioButton2")),
                      Qt::LeftButton);
    QTest::mouseClick(mainForm->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(run.boxes.shown.size(), 1);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // A line the fault cut short stays as it was left; the next one starts a line of its own.
    QCOMPARE(written.readAll(),
             left + (cutShort ? "\r\n" : "") + QByteArray(39, '*') + " //9:05:07\r\n" +
                 encodeJournalText(QStringLiteral("Программа запущена. //9:05:07")) + "\r\n" +
                 encodeJournalText(QStringLiteral("Фамилия: Петров //9:05:07")) + "\r\n" +
                 encodeJournalText(kJournalSeparator + QStringLiteral(" //9:05:07")) + "\r\n" +
                 encodeJournalText(QStringLiteral("Уровень: Средний //9:05:07")) + "\r\n" +
                 encodeJournalText(QStringLiteral("Вариант: 1 //9:05:07")) + "\r\n");
}

// A line cut short by a program killed inside its append, or by a disk that filled up, stays as
// it is; the header that follows starts on a line of its own instead of continuing it.
void TestWriteFaults::cutLastLineGetsNoLineGluedOn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QByteArray>("joint");

    QTest::newRow("cut inside the text")
        << kEarlierRun + QStringLiteral("Оценка: 4 //9:4") << QByteArray("\r\n");
    QTest::newRow("cut between CR and LF")
        << kEarlierRun + QStringLiteral("Оценка: 4 //9:44:50\r") << QByteArray("\n");
    QTest::newRow("whole") << kEarlierRun << QByteArray();
}

void TestWriteFaults::cutLastLineGetsNoLineGluedOn()
{
    QFETCH(QString, before);
    QFETCH(QByteArray, joint);
    TempInstall install;
    QFile file(install.journalPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray beforeBytes = windows1251(before);
    file.write(beforeBytes);
    file.close();

    TrainerRun run;
    run.key.value.text = install.dir();
    QVERIFY(run.signIn(QStringLiteral("Петров")));
    QVERIFY(run.boxes.shown.isEmpty());

    const QByteArray after = install.journalBytes();
    QVERIFY(after.startsWith(beforeBytes + joint + QByteArray(39, '*') + " //9:05:07\r\n"));
    QCOMPARE(install.journalLines().mid(install.journalLines().size() - 3),
             QStringList({QStringLiteral("Программа запущена. //9:05:07"),
                          QStringLiteral("Фамилия: Петров //9:05:07"),
                          QStringLiteral("-=-=-=-=-=-=-=-=-=-=-=-=-=- //9:05:07")}));
}

// A journal that pupils' accounts may write but not read (a teacher's privacy setting) is still
// appended to: looking at its last byte is only ever an extra.
void TestWriteFaults::journalPupilsMayOnlyAppendTo()
{
    QTemporaryDir root;
    QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner | QFile::ReadOther |
                                                   QFile::ExeOther));
    const QString journal = root.filePath(QStringLiteral("brelion.log"));
    {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(windows1251(kEarlierRun));
    }
    QVERIFY(QFile::setPermissions(journal, QFile::WriteOwner | QFile::WriteOther));

    TrainerRun run;
    run.key.value.text = root.path();
    QVERIFY(run.create());
    {
        UnprivilegedScope scope;
        if (scope.failed())
            QSKIP("running as root and unable to act as an unprivileged user");
        QVERIFY(run.signIn(QStringLiteral("Петров")));
    }
    QVERIFY2(run.boxes.shown.isEmpty(), qPrintable(run.boxes.shown.value(0).text));

    QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner));
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             windows1251(kEarlierRun + QString(39, QLatin1Char('*')) +
                         QStringLiteral(" //9:05:07\r\nПрограмма запущена. //9:05:07\r\n"
                                        "Фамилия: Петров //9:05:07\r\n"
                                        "-=-=-=-=-=-=-=-=-=-=-=-=-=- //9:05:07\r\n")));
}

QTEST_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
