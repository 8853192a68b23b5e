// The circuit picture loader's quick way for plain 24-bit bitmaps: the very image Qt's bitmap
// reader makes of the same file, and every file it does not take read as before.

#include "exercise/circuitpicture.h"
#include "exercise/picturepath.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>

namespace {

// How a test bitmap is written: its header's values and what lies around its pixels.
struct BitmapShape
{
    int width = 1;
    int height = 1; // negative: the top row first
    int gap = 0;    // bytes between the headers and the pixels
    qint32 dotsPerMeter = 0;
    int trailing = 0; // bytes after the last row
    quint16 planes = 1;
    quint32 pixelsAt = 0; // 0: where the headers and the gap end
};

// The colour of a test pixel: every channel differs from its neighbours'.
QRgb patternAt(int x, int y)
{
    return qRgb((x * 7 + y * 3) & 0xff, (x * 13 ^ y * 5) & 0xff, (x + y * 11 + 40) & 0xff);
}

// A Windows bitmap of 24 bits a pixel, uncompressed, with a 40-byte info header, filled with
// patternAt; row padding, gap and trailing bytes are 0xa5, never a colour's byte order.
QByteArray plainBitmap(const BitmapShape& shape)
{
    const qint64 rows = qAbs(shape.height);
    const qint64 rowBytes = (qint64(shape.width) * 3 + 3) / 4 * 4;
    const qint64 pixelsAt = 54 + shape.gap;
    QByteArray bytes(pixelsAt + rowBytes * rows + shape.trailing, char(0xa5));
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    data[0] = 'B';
    data[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size()), data + 2);
    qToLittleEndian<quint32>(0, data + 6);
    qToLittleEndian<quint32>(shape.pixelsAt ? shape.pixelsAt : quint32(pixelsAt), data + 10);
    qToLittleEndian<quint32>(40, data + 14);
    qToLittleEndian<qint32>(shape.width, data + 18);
    qToLittleEndian<qint32>(shape.height, data + 22);
    qToLittleEndian<quint16>(shape.planes, data + 26);
    qToLittleEndian<quint16>(24, data + 28);
    qToLittleEndian<quint32>(0, data + 30);
    qToLittleEndian<quint32>(quint32(rowBytes * rows), data + 34);
    qToLittleEndian<qint32>(shape.dotsPerMeter, data + 38);
    qToLittleEndian<qint32>(shape.dotsPerMeter, data + 42);
    qToLittleEndian<quint32>(0, data + 46);
    qToLittleEndian<quint32>(0, data + 50);
    for (qint64 row = 0; row < rows; ++row) {
        const int y = shape.height < 0 ? int(row) : int(rows - 1 - row);
        uchar* pixel = data + pixelsAt + row * rowBytes;
        for (int x = 0; x < shape.width; ++x, pixel += 3) {
            const QRgb colour = patternAt(x, y);
            pixel[0] = uchar(qBlue(colour));
            pixel[1] = uchar(qGreen(colour));
            pixel[2] = uchar(qRed(colour));
        }
    }
    return bytes;
}

// A bitmap of 8 bits a pixel as Qt writes it (bottom row first), or the same picture stored top
// row first: the rows in the other order and the height negative.
QByteArray indexedBitmap(bool topDown, QSize size = QSize(5, 3))
{
    QImage image(size, QImage::Format_Indexed8);
    image.setColorCount(4);
    for (int i = 0; i < 4; ++i)
        image.setColor(i, patternAt(i, i));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x + y) % 4));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return {};
    if (!topDown)
        return bytes;
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    const quint32 pixelsAt = qFromLittleEndian<quint32>(data + 10);
    const qint32 height = qFromLittleEndian<qint32>(data + 22);
    const qint64 rowBytes = (qint64(image.width()) * 8 + 31) / 32 * 4;
    QByteArray rows = bytes.mid(pixelsAt);
    for (qint32 row = 0; row < height; ++row)
        bytes.replace(pixelsAt + row * rowBytes, rowBytes,
                      rows.mid((height - 1 - row) * rowBytes, rowBytes));
    qToLittleEndian<qint32>(-height, data + 22);
    return bytes;
}

// A bitmap of 8 bits a pixel, run-length coded, every pixel the first of its two colours: a file of
// a few bytes a row whatever the width, each row written out in runs of up to 255 pixels (Qt
// leaves the pixels undefined that a file does not reach). Without pixels: the headers and the end.
QByteArray runLengthBitmap(qint32 width, qint32 height, bool pixels = true)
{
    QByteArray runs;
    for (qint32 row = 0; pixels && row < height; ++row) {
        for (qint32 left = width; left > 0; left -= 255)
            runs += QByteArray({char(std::min(left, 255)), '\0'});
        runs += QByteArray(2, '\0'); // the end of a row
    }
    runs += QByteArray({'\0', '\1'}); // the end of the bitmap
    QByteArray bytes(14 + 40 + 8, '\0');
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    data[0] = 'B';
    data[1] = 'M';
    qToLittleEndian<quint32>(quint32(bytes.size() + runs.size()), data + 2);
    qToLittleEndian<quint32>(14 + 40 + 8, data + 10);
    qToLittleEndian<quint32>(40, data + 14);
    qToLittleEndian<qint32>(width, data + 18);
    qToLittleEndian<qint32>(height, data + 22);
    qToLittleEndian<quint16>(1, data + 26);
    qToLittleEndian<quint16>(8, data + 28);
    qToLittleEndian<quint32>(1, data + 30); // BI_RLE8
    qToLittleEndian<quint32>(quint32(runs.size()), data + 34);
    qToLittleEndian<quint32>(2, data + 46); // colours used
    qToLittleEndian<quint32>(patternAt(1, 2), data + 54);
    qToLittleEndian<quint32>(patternAt(3, 4), data + 58);
    return bytes + runs;
}

// Qt's bitmap reader on the file, set up as the loader sets it up for the files it hands over.
QImage readerImage(const QString& path)
{
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(kPictureMemoryLimitMb);
    return reader.read();
}

// Empty when the two images agree in everything a picture carries; else what differs.
QString difference(const QImage& loaded, const QImage& expected)
{
    if (loaded.format() != expected.format())
        return QStringLiteral("format %1, not %2").arg(loaded.format()).arg(expected.format());
    if (loaded.size() != expected.size())
        return QStringLiteral("size %1 x %2").arg(loaded.width()).arg(loaded.height());
    if (loaded != expected)
        return QStringLiteral("pixels differ");
    if (loaded.dotsPerMeterX() != expected.dotsPerMeterX() ||
        loaded.dotsPerMeterY() != expected.dotsPerMeterY())
        return QStringLiteral("dots per metre %1, %2, not %3, %4")
            .arg(loaded.dotsPerMeterX())
            .arg(loaded.dotsPerMeterY())
            .arg(expected.dotsPerMeterX())
            .arg(expected.dotsPerMeterY());
    if (loaded.devicePixelRatio() != expected.devicePixelRatio())
        return QStringLiteral("device pixel ratio %1").arg(loaded.devicePixelRatio());
    return QString();
}

// Writes bytes to name in dir; the file's path, or an empty one when it could not be written.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

Q_DECLARE_METATYPE(BitmapShape)

class TestCircuitPicture final : public QObject
{
    Q_OBJECT

private slots:
    void plainBitmaps_data();
    void plainBitmaps();
    void handedOver_data();
    void handedOver();
    void installedPictures_data();
    void installedPictures();
};

void TestCircuitPicture::plainBitmaps_data()
{
    QTest::addColumn<BitmapShape>("shape");
    QTest::addColumn<QString>("name");

    // Widths 1 to 4 and 257 pad their rows with 1, 2, 3, 0 and 1 bytes.
    for (const int width : {1, 2, 3, 4, 5, 257}) {
        for (const int height : {1, 153, -1, -153}) {
            BitmapShape shape;
            shape.width = width;
            shape.height = height;
            QTest::addRow("%d x %d", width, height) << shape << QStringLiteral("sc11.bmp");
        }
    }
    BitmapShape shape;
    shape.width = 257;
    shape.height = 153;
    shape.dotsPerMeter = 3780;
    QTest::newRow("3780 dots per metre") << shape << QStringLiteral("sc11.bmp");
    shape.dotsPerMeter = 2835;
    shape.gap = 13;
    QTest::newRow("a gap before the pixels") << shape << QStringLiteral("sc11.bmp");
    shape.gap = 0;
    shape.trailing = 1000;
    QTest::newRow("bytes after the pixels") << shape << QStringLiteral("sc11.bmp");
    shape.trailing = 0;
    shape.dotsPerMeter = -5;
    QTest::newRow("negative dots per metre") << shape << QStringLiteral("sc11.bmp");
    shape.dotsPerMeter = 7560;
    QTest::newRow("double density name") << shape << QStringLiteral("sc11@2x.bmp");
    shape.height = -153;
    shape.gap = 3;
    shape.trailing = 3;
    QTest::newRow("top down, gap and trailing bytes") << shape << QStringLiteral("sc11.bmp");
    // As wide and as high as a 600-dpi scan of an A4 page.
    shape = BitmapShape();
    shape.width = 4961;
    shape.height = 3;
    QTest::newRow("4961 wide") << shape << QStringLiteral("sc11.bmp");
    shape.width = 2;
    shape.height = -7016;
    QTest::newRow("7016 high, top down") << shape << QStringLiteral("sc11.bmp");
}

// Each file is taken by the quick way and gives what Qt's reader gives, which is the pattern the
// file was written with.
void TestCircuitPicture::plainBitmaps()
{
    QFETCH(BitmapShape, shape);
    QFETCH(QString, name);

    QTemporaryDir dir;
    const QString path = writeFile(dir, name, plainBitmap(shape));
    QVERIFY(!path.isEmpty());

    const std::optional<QImage> plain = loadPlainBitmap(path);
    QVERIFY(plain);
    const QImage expected = readerImage(path);
    QVERIFY(!expected.isNull());
    QCOMPARE(difference(*plain, expected), QString());
    const std::optional<QImage> loaded = loadCircuitPicture(path);
    QVERIFY(loaded);
    QCOMPARE(difference(*loaded, expected), QString());

    QCOMPARE(plain->size(), QSize(shape.width, qAbs(shape.height)));
    for (int y = 0; y < plain->height(); ++y) {
        for (int x = 0; x < plain->width(); ++x) {
            if (plain->pixel(x, y) != patternAt(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
        }
    }
}

void TestCircuitPicture::handedOver_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");

    BitmapShape picture;
    picture.width = 257;
    picture.height = 153;
    const QByteArray whole = plainBitmap(picture);
    QTest::newRow("last byte missing") << whole.left(whole.size() - 1) << false;
    QTest::newRow("top down, last byte missing")
        << plainBitmap({257, -153, 0, 0, 0, 1, 0}).chopped(1) << false;
    QTest::newRow("headers only") << whole.left(54) << false;
    QTest::newRow("header cut short") << whole.left(40) << false;
    QTest::newRow("pixels said to start in the header")
        << plainBitmap({257, 153, 0, 0, 0, 1, 40}) << true;
    QTest::newRow("pixels said to start past the end")
        << plainBitmap({257, 153, 0, 0, 0, 1, 0x7fffff00}) << false;
    QTest::newRow("offset with its top bit set")
        << plainBitmap({257, 153, 0, 0, 0, 1, 0x80000036}) << false;
    QTest::newRow("0 wide") << plainBitmap({0, 153, 0, 0, 8, 1, 0}) << false;
    QTest::newRow("0 high") << plainBitmap({257, 0, 0, 0, 8, 1, 0}) << false;
    // A picture of more pixels than the memory limit allows is refused from its header alone.
    QTest::newRow("more pixels than the limit, header only")
        << plainBitmap({65536, 1025, 0, 0, 0, 1, 0}).left(54) << false;
    QTest::newRow("run-length coded, more pixels than the limit")
        << runLengthBitmap(65536, 1025, false) << false;
    QTest::newRow("run-length coded, as large as an A4 scan")
        << runLengthBitmap(4961, 7016) << true;
    QTest::newRow("8 bits a pixel, higher than wide")
        << indexedBitmap(false, QSize(2, 70000)) << true;
    QTest::newRow("2 planes") << plainBitmap({257, 153, 0, 0, 0, 2, 0}) << false;
    QTest::newRow("0 planes") << plainBitmap({257, 153, 0, 0, 0, 0, 0}) << false;
    QTest::newRow("8 bits a pixel") << indexedBitmap(false) << true;
    QTest::newRow("8 bits a pixel, top down") << indexedBitmap(true) << true;
}

// A file the quick way does not take goes to Qt's reader and comes out as it always has: refused
// when cut short or out of bounds, otherwise Qt's image of it.
void TestCircuitPicture::handedOver()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);

    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("sc11.bmp"), bytes);
    QVERIFY(!path.isEmpty());

    QVERIFY(!loadPlainBitmap(path));
    const std::optional<QImage> loaded = loadCircuitPicture(path);
    QCOMPARE(loaded.has_value(), loads);
    if (loads)
        QCOMPARE(difference(*loaded, readerImage(path)), QString());
}

void TestCircuitPicture::installedPictures_data()
{
    QTest::addColumn<QString>("path");

    const char* names[] = {"easy", "medium", "hard"};
    for (const Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant) {
            const QString path = picturePath(QStringLiteral(BRELION_PICTURES_DIR), level, variant);
            QTest::addRow("%s %d", names[levelIndex(level)], variant) << path;
            QTest::addRow("%s %d, double", names[levelIndex(level)], variant)
                << doubleDensityPicturePath(path);
        }
    }
}

// The pictures the installation ships, at both densities, all take the quick way.
void TestCircuitPicture::installedPictures()
{
    QFETCH(QString, path);

    const std::optional<QImage> plain = loadPlainBitmap(path);
    QVERIFY(plain);
    QCOMPARE(difference(*plain, readerImage(path)), QString());
}

QTEST_GUILESS_MAIN(TestCircuitPicture)
#include "tst_circuitpicture.moc"
