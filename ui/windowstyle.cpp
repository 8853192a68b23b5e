#include "ui/windowstyle.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QString>
#include <QWidget>

namespace {

// Enter presses the focused push button, as Space does, the way dialogs work on Windows. Qt
// leaves Enter to default buttons; on any other focused button the key reaches the window, and
// this filter on the window takes it there.
class EnterPressesFocusedButton final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* button = qobject_cast<QPushButton*>(static_cast<QWidget*>(watched)->focusWidget());
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};

// Keeps the focus drawn: Qt draws it only while the window's keyboard focus flag is set and takes
// the flag away when the window is left, so that a window shown again would hide its focus. A
// pupil without a mouse must see where the keys go from the moment a window is active.
class FocusAlwaysShown final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focus = window->focusWidget())
                focus->update();
        }
        return false;
    }
};

} // namespace

QFont trainerFont()
{
    QFont font(windowFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

void setupTrainerApplication()
{
    QApplication::setFont(trainerFont());
}

void setupTrainerWindow(QWidget* window, const QString& name, const QString& caption, int width,
                        int height)
{
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(width, height);

    window->setFont(trainerFont());

    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);

    window->installEventFilter(new EnterPressesFocusedButton(window));
    window->installEventFilter(new FocusAlwaysShown(window));
}

QString windowFontFamily()
{
    return QStringLiteral(BRELION_WINDOW_FONT);
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

bool isAltCharacter(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const QString typed = event.text();
    return (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
           !typed.isEmpty() && typed.at(0).isPrint();
}
