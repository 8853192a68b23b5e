/*
 * Turns a left-button double-click into the doubleClicked signal; other buttons emit nothing.
 */
#include "ui/clickarea.h"

#include <QMouseEvent>

void ClickArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
