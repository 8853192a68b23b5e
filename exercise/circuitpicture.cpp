#include "exercise/circuitpicture.h"

#include "exercise/picturepath.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace {

// A circuit picture fills a 257 x 153 area; anything beyond a few thousand pixels a side is a
// damaged or hostile header, refused before any memory is reserved for it.
constexpr int kMaxPictureSide = 4096;
constexpr int kAllocationLimitMb = 64;

quint32 read32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 read16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// True when an uncompressed bitmap's file is shorter than the pixels its header promises. The
// bitmap reader would fill the missing rows with nothing and show a circuit with parts missing.
bool isCutShort(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // the reader reports it
    const QByteArray head = file.read(30);
    if (head.size() < 26 || !head.startsWith("BM"))
        return false;
    const quint32 pixelsAt = read32(head, 10);
    const quint32 headerSize = read32(head, 14);
    qint64 width = 0;
    qint64 height = 0;
    int bitsPerPixel = 0;
    if (headerSize == 12) {
        width = read16(head, 18);
        height = read16(head, 20);
        bitsPerPixel = read16(head, 24);
    } else {
        if (head.size() < 30)
            return false;
        const QByteArray more = file.read(4);
        if (more.size() < 4)
            return true;
        const quint32 compression = read32(more, 0);
        if (compression != 0 && compression != 3)
            return false; // run-length coded: the reader checks the runs itself
        width = static_cast<qint32>(read32(head, 18));
        height = static_cast<qint32>(read32(head, 22));
        bitsPerPixel = read16(head, 28);
    }
    if (width <= 0 || height == 0 || bitsPerPixel <= 0 || width > kMaxPictureSide ||
        qAbs(height) > kMaxPictureSide)
        return false; // the reader refuses these
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return file.size() < qint64(pixelsAt) + rowBytes * qAbs(height);
}

// The share of a picture's ink pixels with no ink within one pixel of them in the other picture
// of the same size.
double inkAstray(const QImage& from, const QImage& in)
{
    qint64 ink = 0;
    qint64 astray = 0;
    for (int y = 0; y < from.height(); ++y) {
        for (int x = 0; x < from.width(); ++x) {
            if (qGray(from.pixel(x, y)) >= 128)
                continue;
            ++ink;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const QPoint p(x + dx, y + dy);
                    near = in.rect().contains(p) && qGray(in.pixel(p)) < 160;
                }
            }
            astray += near ? 0 : 1;
        }
    }
    return ink ? static_cast<double>(astray) / static_cast<double>(ink) : 0.0;
}

} // namespace

std::optional<QImage> loadCircuitPicture(const QString& path)
{
    if (!QFileInfo(path).isFile() || isCutShort(path))
        return std::nullopt;
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    // Pictures are drawn opaque. A 32-bit bitmap with an alpha mask is read with its alpha, and
    // drawing programs leave those bytes 0: the circuit would vanish into the background.
    if (picture.hasAlphaChannel())
        picture = picture.convertToFormat(QImage::Format_RGB32);
    return picture;
}

bool isDoubleDensityOf(const QImage& doubleDensity, const QImage& plain)
{
    if (plain.isNull() || doubleDensity.size() != plain.size() * kDoubleDensityScale)
        return false;
    // A picture and its double differ only where a line's edge falls; another circuit's lines
    // fall elsewhere by the hundred.
    constexpr double kMaxAstray = 0.1;
    const QImage shrunk =
        doubleDensity.scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    const QImage original = plain.convertToFormat(QImage::Format_RGB32);
    return inkAstray(original, shrunk) <= kMaxAstray && inkAstray(shrunk, original) <= kMaxAstray;
}
