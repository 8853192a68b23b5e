#pragma once

#include <QWidget>

// An invisible area that reports double-clicks and ignores single clicks.
class ClickArea final : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
