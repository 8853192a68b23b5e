// The title bar of the program's message boxes as a real X server holds it: Qt puts the
// application's name in place of an empty title, and a pupil would read "brelion" there.
#include "ui/qtmessageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A virtual X server of the test's own, on a display number it picks itself.
class VirtualDisplay final
{
public:
    ~VirtualDisplay()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The display's name (":N"), or empty when the server did not start.
    QByteArray start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        m_pid = fork();
        if (m_pid == 0) {
            // The server ends with the test, whatever way the test ends, and holds none of its
            // output streams, which ctest waits on.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "800x600x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        return number.isEmpty() ? QByteArray() : ':' + number;
    }

private:
    pid_t m_pid = -1;
};

} // namespace

class TestBoxTitle final : public QObject
{
    Q_OBJECT

private slots:
    void titleBar_data();
    void titleBar();
};

void TestBoxTitle::titleBar_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");

    QTest::newRow("no caption: nothing in the title bar") << QString() << QString();
    QTest::newRow("a caption is the title") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка");
}

void TestBoxTitle::titleBar()
{
    QFETCH(QString, caption);
    QFETCH(QString, title);

    QString property;
    bool seen = false;
    // The box is modal: it is read, then closed, from the event loop it runs.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(box->winId()),
                                              QStringLiteral("_NET_WM_NAME")});
        xprop.waitForFinished(10000);
        property = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
        seen = true;
        box->accept();
    });
    poll.start(20);
    QTimer::singleShot(10000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });

    QtMessageBoxes boxes;
    boxes.show(QStringLiteral("Введите фамилию!"), caption, BoxIcon::Warning);
    QVERIFY2(seen, "the box was never on the screen");

    // _NET_WM_NAME(UTF8_STRING) = "..."
    const qsizetype open = property.indexOf(QLatin1Char('"'));
    QVERIFY2(open >= 0 && property.endsWith(QLatin1Char('"')), qPrintable(property));
    QCOMPARE(property.mid(open + 1, property.size() - open - 2).trimmed(), title);
}

int main(int argc, char* argv[])
{
    VirtualDisplay display;
    const QByteArray name = display.start();
    if (name.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not start (package xvfb)\n");
        return 1;
    }
    qputenv("DISPLAY", name);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brelion"));
    TestBoxTitle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boxtitle.moc"
