// The floor of the start-up figures: the least a Qt Widgets program does to show one window.
// It has the sign-in window's size so that both flush the same number of pixels. With --text the
// window also shows one label, which brings in the font stack that any window with text needs.
// With --controls it shows the sign-in window's label, edit box and push button at their places,
// in the trainer's font, and nothing else of the trainer: what those three controls cost Qt.
// Only the font's setting comes from the trainer's code, so that the two cannot drift apart.
#include "ui/windowstyle.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool controls = argc > 1 && std::strcmp(argv[1], "--controls") == 0;
    // The application's font first, before any widget exists, the trainer's own way.
    if (controls)
        setupTrainerApplication();
    QWidget window;
    window.setObjectName(QStringLiteral("MinimalWindow"));
    window.resize(306, 65);
    if (controls || (argc > 1 && std::strcmp(argv[1], "--text") == 0)) {
        window.setObjectName(
            QLatin1String(controls ? "MinimalControlsWindow" : "MinimalTextWindow"));
        auto* label = new QLabel(QStringLiteral("Введите свою фамилию:"), &window);
        label->setGeometry(16, 8, 125, 13);
    }
    if (controls) {
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(16, 24, 185, 21);
        auto* button = new QPushButton(QStringLiteral("OK"), &window);
        button->setGeometry(216, 24, 75, 25);
        button->setDefault(true);
    }
    window.show();
    return QApplication::exec();
}
