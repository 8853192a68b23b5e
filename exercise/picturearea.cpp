/*
 * Holds one picture in up to two densities and picks between them at each paint, so a change of
 * screen needs no new setPicture() call.
 */
#include "exercise/picturearea.h"

#include "exercise/picturepath.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

void PictureArea::setPicture(const QImage& picture, const QImage& doubleDensity)
{
    m_picture = picture;
    m_doubleDensity = doubleDensity;
    // Drawn at half its size in the area's own pixels: device pixel for pixel at 200 %.
    m_doubleDensity.setDevicePixelRatio(kDoubleDensityScale);
    update();
}

void PictureArea::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    const bool dense = !m_doubleDensity.isNull() && devicePixelRatioF() > 1;
    // At 150 %, 200 pixels of the dense picture cover 100 of the area's, or 150 device pixels: it
    // is shrunk, hence the smoothing.
    if (dense)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPoint(0, 0), dense ? m_doubleDensity : m_picture);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.state |= QStyle::State_KeyboardFocusChange;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
