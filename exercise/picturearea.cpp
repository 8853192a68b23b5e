#include "exercise/picturearea.h"

#include <QPainter>

void PictureArea::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void PictureArea::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_picture);
}
