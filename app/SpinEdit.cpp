#include "app/SpinEdit.h"

#include "app/textrules.h"
#include "ui/windowstyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QWheelEvent>

SpinEdit::SpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
    lineEdit()->setText(QStringLiteral("1"));
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

qint32 SpinEdit::value() const
{
    return variantValue(text());
}

void SpinEdit::applyLeavingRule()
{
    const std::optional<qint32> read = parseVariantText(text());
    if (read && (*read < kVariantMin || *read > kVariantCount))
        setText(QString::number(clampVariant(*read)));
}

void SpinEdit::stepBy(int steps)
{
    setText(QString::number(clampVariant(qint64(value()) + steps)));
    selectAll();
}

QValidator::State SpinEdit::validate(QString&, int&) const
{
    // The text is never corrected on its own: "+5", "05" and "2,5" stay on screen.
    return QValidator::Acceptable;
}

void SpinEdit::fixup(QString&) const
{
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

void SpinEdit::refuseKey(QKeyEvent* event)
{
    QApplication::beep();
    event->accept();
    emit keyRefused();
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        refuseKey(event);
        return;
    }
    // Only Up and Down step; the spin box would step by ten on these.
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        event->ignore();
        return;
    }

    if (isAltCharacter(*event)) {
        refuseKey(event);
        return;
    }
    // Control shortcuts (Ctrl+C, Ctrl+V, ...) pass; a printable character goes through the typing
    // rule whatever the other modifiers, so the AltGr characters, which Windows reports as
    // Ctrl+Alt, are refused like any other letter.
    const QString typed = event->text();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool controlShortcut =
        (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    if (!controlShortcut && typed.size() == 1 && typed.at(0).isPrint()) {
        const QChar c = typed.at(0);
        const bool accepted = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                              c == QLatin1Char('+') || c == QLatin1Char('-') ||
                              QString(c) == QLocale::system().decimalPoint();
        if (!accepted) {
            refuseKey(event);
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event)
{
    // The box is left only when the focus moves to another control of the window: the window
    // losing activation (a message box, another program) or a popup menu opening over it does
    // not leave it, and the text stays as typed.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        applyLeavingRule();
    QAbstractSpinBox::focusOutEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    // A trainee scrolling over the window must not change the variant.
    event->ignore();
}

void SpinEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The edit box's own menu, without the spin box's "Step up" and "Step down".
    QMenu* menu = lineEdit()->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : mapToGlobal(QPoint(width() / 2, height() / 2));
    menu->popup(at);
    event->accept();
}
