#pragma once

#include <QAbstractSpinBox>

// The variant box: an edit box with up and down arrows whose text stays exactly as typed.
// Typing takes digits, signs and the decimal separator only; pasted text is not filtered. The
// value is the text read as a whole number, or 1 when it does not read as one. Stepping (the Up
// and Down keys and the arrow buttons, nothing else) and leaving the box for another control of
// the window bring the value into 1 to kVariantCount.
class SpinEdit final : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    qint32 value() const;

    // What leaving the box does: a number below 1 or above 8 becomes the nearest bound; any other
    // text stays as it is.
    void applyLeavingRule();

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

signals:
    // A typed key was refused with the system beep.
    void keyRefused();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refuseKey(QKeyEvent* event);
};
