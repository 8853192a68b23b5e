// The floor of the start-up figures: the least a Qt Widgets program does to show one window.
// It has the sign-in window's size so that both flush the same number of pixels.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("MinimalWindow"));
    window.resize(306, 65);
    window.show();
    return QApplication::exec();
}
