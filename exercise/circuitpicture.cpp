#include "exercise/circuitpicture.h"

#include "exercise/picturepath.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

#include <limits>

namespace {

// A picture of more pixels than this would, decoded at 32 bits a pixel, pass the memory limit;
// refused before any memory is reserved for it. No side has a bound of its own: a school may put
// a large scan in place of a picture, of which the window shows the top-left corner.
constexpr qint64 kMaxPicturePixels = qint64(kPictureMemoryLimitMb) * 1024 * 1024 / 4;

bool fitsTheLimit(qint64 width, qint64 height)
{
    return width > 0 && height > 0 && width <= kMaxPicturePixels / height;
}

quint32 read32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 read16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// The bytes of one row of pixels in a bitmap's file: every row is padded to four bytes.
qint64 rowBytesOf(qint64 width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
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
    if (bitsPerPixel <= 0 || !fitsTheLimit(width, qAbs(height)))
        return false; // the reader refuses these
    return file.size() < qint64(pixelsAt) + rowBytesOf(width, bitsPerPixel) * qAbs(height);
}

// Where the pixels of a plain bitmap are and how they are laid out, from its two headers.
struct PlainLayout
{
    int width = 0;
    int height = 0;
    bool topDown = false;
    qint64 pixelsAt = 0;
    qint64 rowBytes = 0;
    qint32 dotsPerMeterX = 0;
    qint32 dotsPerMeterY = 0;
};

constexpr qint64 kFileHeaderBytes = 14;
constexpr quint32 kInfoHeaderBytes = 40;
constexpr qint64 kPlainHeadBytes = kFileHeaderBytes + kInfoHeaderBytes;

// The layout of a 24-bit uncompressed bitmap with a 40-byte info header whose file holds every
// row the header promises; nothing for any other file. Every size is worked out in 64 bits from
// values already bounded, so no header can make it wrap.
std::optional<PlainLayout> plainLayout(const QByteArray& head, qint64 fileSize)
{
    if (head.size() < kPlainHeadBytes || !head.startsWith("BM"))
        return std::nullopt;
    if (read32(head, 14) != kInfoHeaderBytes || read16(head, 26) != 1 || read16(head, 28) != 24 ||
        read32(head, 30) != 0)
        return std::nullopt;
    const qint64 width = static_cast<qint32>(read32(head, 18));
    const qint64 height = static_cast<qint32>(read32(head, 22));
    // Qt's reader takes the offset as a signed number and does not go back for one that points
    // into the headers; such files are left to it.
    const qint64 pixelsAt = read32(head, 10);
    if (!fitsTheLimit(width, qAbs(height)) || pixelsAt < kPlainHeadBytes ||
        pixelsAt > std::numeric_limits<qint32>::max())
        return std::nullopt;
    PlainLayout layout;
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(qAbs(height));
    layout.topDown = height < 0;
    layout.pixelsAt = pixelsAt;
    layout.rowBytes = rowBytesOf(width, 24);
    layout.dotsPerMeterX = static_cast<qint32>(read32(head, 38));
    layout.dotsPerMeterY = static_cast<qint32>(read32(head, 42));
    if (fileSize < pixelsAt + layout.rowBytes * layout.height)
        return std::nullopt;
    return layout;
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

std::optional<QImage> loadPlainBitmap(const QString& path)
{
    // Not opened unless a regular file: opening a named pipe would wait for a writer.
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const std::optional<PlainLayout> layout = plainLayout(file.read(kPlainHeadBytes), file.size());
    if (!layout || !file.seek(layout->pixelsAt))
        return std::nullopt;
    const qint64 pixelBytes = layout->rowBytes * layout->height;
    const QByteArray pixels = file.read(pixelBytes);
    if (pixels.size() != pixelBytes)
        return std::nullopt; // shortened since its size was taken
    QImage picture(layout->width, layout->height, QImage::Format_RGB32);
    if (picture.isNull())
        return std::nullopt;
    // The pixels as blue, green, red, each row padded to four bytes, the bottom row first unless
    // the height is negative.
    const int width = layout->width;
    const int height = layout->height;
    const qint64 rowBytes = layout->rowBytes;
    const auto* from = reinterpret_cast<const uchar*>(pixels.constData());
    uchar* const bits = picture.bits();
    const qsizetype lineBytes = picture.bytesPerLine();
    for (int row = 0; row < height; ++row, from += rowBytes) {
        const int y = layout->topDown ? row : height - 1 - row;
        auto* to = reinterpret_cast<QRgb*>(bits + y * lineBytes);
        const uchar* pixel = from;
        // Four bytes read at once where the row holds a next pixel, whose first byte is masked
        // off; the last pixel of a row byte by byte, since the row may end with it.
        int x = 0;
        for (; x + 1 < width; ++x, pixel += 3)
            to[x] = 0xff000000u | (qFromLittleEndian<quint32>(pixel) & 0x00ffffffu);
        to[x] = qRgb(pixel[2], pixel[1], pixel[0]);
    }
    // As Qt's reader does: the header's densities, where they are not 0, and a name like
    // "sc11@2x.bmp" marks a picture drawn for a screen at 200 %.
    picture.setDotsPerMeterX(layout->dotsPerMeterX);
    picture.setDotsPerMeterY(layout->dotsPerMeterY);
    if (qEnvironmentVariableIsEmpty("QT_HIGHDPI_DISABLE_2X_IMAGE_LOADING") &&
        info.baseName().endsWith(QLatin1String("@2x")))
        picture.setDevicePixelRatio(2.0);
    return picture;
}

std::optional<QImage> loadCircuitPicture(const QString& path)
{
    if (std::optional<QImage> plain = loadPlainBitmap(path))
        return plain;
    if (!QFileInfo(path).isFile() || isCutShort(path))
        return std::nullopt;
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kPictureMemoryLimitMb);
    // A bitmap stored top row first has a negative height in its header, and the reader gives
    // the size as the header has it.
    const QSize size = reader.size();
    const qint64 height = qAbs(qint64(size.height()));
    if (!fitsTheLimit(size.width(), height))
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
