#include "exercise/circuitpicture.h"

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
    return picture;
}
