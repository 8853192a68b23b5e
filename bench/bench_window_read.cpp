// The teacher's window's first read of a journal, as a teacher opens it: from openJournal() to
// the tables filled (the window's reloaded()), on the offscreen platform.
//
//   bench_window_read JOURNAL OUT
//
// Writes the milliseconds to OUT; fails when the read ends in a box or the pupil table is empty.
#include "journal/messageboxes.h"
#include "teacher/TeacherWindow.h"
#include "teacher/filedialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

namespace {

class CountedBoxes final : public MessageBoxes
{
public:
    void show(const QString&, const QString&, BoxIcon) override { ++shown; }
    bool ask(const QString&, const QString&, BoxIcon, const QString&, const QString&) override
    {
        ++shown;
        return false;
    }
    int shown = 0;
};

class NoDialogs final : public FileDialogs
{
public:
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString journal = QString::fromLocal8Bit(argv[1]);
    CountedBoxes boxes;
    NoDialogs dialogs;
    TeacherWindow window(boxes, dialogs, QString());
    window.show();
    QElapsedTimer timer;
    double ms = -1;
    QObject::connect(&window, &TeacherWindow::reloaded, &app, [&] {
        if (ms < 0)
            ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        QApplication::quit();
    });
    timer.start();
    if (!window.openJournal(journal))
        return 1;
    QApplication::exec();
    const auto* pupils = window.findChild<QTableView*>(QStringLiteral("pupilTable"));
    if (ms < 0 || boxes.shown > 0 || !pupils || pupils->model()->rowCount() == 0)
        return 1;
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    out.write(QByteArray::number(ms, 'f', 1));
    return 0;
}
