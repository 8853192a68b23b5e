#include "exercise/picturearea.h"

#include <QImageReader>
#include <QPainter>

namespace {

// A circuit picture fills a 257 x 153 area; anything beyond a few thousand pixels a side is a
// damaged or hostile header, refused before any memory is reserved for it.
constexpr int kMaxPictureSide = 4096;
constexpr int kAllocationLimitMb = 64;

} // namespace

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

std::optional<QImage> loadCircuitPicture(const QString& path)
{
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}
