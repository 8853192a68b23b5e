// The floor of the start-up figures: the least a Qt Widgets program does to show one window.
// It has the sign-in window's size so that both flush the same number of pixels. With --text the
// window also shows one label, which brings in the font stack that any window with text needs.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("MinimalWindow"));
    window.resize(306, 65);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        window.setObjectName(QStringLiteral("MinimalTextWindow"));
        auto* label = new QLabel(QStringLiteral("Введите свою фамилию:"), &window);
        label->setGeometry(16, 8, 125, 13);
    }
    window.show();
    return QApplication::exec();
}
