#include "app/SpinEdit.h"

#include "app/textrules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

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
    if (read && (*read < kVariantMin || *read > kVariantMax))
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
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        refuseKey(event);
        return;
    }

    const QString typed = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!shortcut && typed.size() == 1 && typed.at(0).isPrint()) {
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
    applyLeavingRule();
    QAbstractSpinBox::focusOutEvent(event);
}
