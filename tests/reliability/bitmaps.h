#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QtEndian>

// Windows bitmap files written byte by byte, in the forms a school's drawing program saves:
// 1, 4 and 8 bits with a palette, 24 bits, the run-length coded 8- and 4-bit forms, and 32 bits
// with an alpha mask whose alpha bytes are all 0, as many drawing programs write them. The pixels
// form a pattern that tells each one apart, so a reader that misplaces a pixel is seen.
namespace bitmaps {

enum class Coding
{
    Plain,
    Rle8,
    Rle4
};

// The palette of a paletted bitmap: colour i of 2^bits.
inline QRgb paletteColour(int index)
{
    return qRgb((index * 37) % 256, (index * 91 + 17) % 256, (index * 53 + 101) % 256);
}

inline int patternIndex(int x, int y, int colours)
{
    return (x / 3 + y) % colours;
}

// What the pixel at x, y of a bitmap written by file() must read as.
inline QRgb expectedPixel(int x, int y, int bits)
{
    if (bits >= 24)
        return qRgb((x * 7) % 256, (y * 11) % 256, (x + y) % 256);
    return paletteColour(patternIndex(x, y, 1 << bits));
}

inline void put16(QByteArray& bytes, int at, quint16 value)
{
    qToLittleEndian(value, reinterpret_cast<uchar*>(bytes.data()) + at);
}

inline void put32(QByteArray& bytes, int at, quint32 value)
{
    qToLittleEndian(value, reinterpret_cast<uchar*>(bytes.data()) + at);
}

// The pixel data, rows from the bottom up as the format stores them.
inline QByteArray pixelData(int width, int height, int bits, Coding coding)
{
    QByteArray data;
    const int colours = bits < 24 ? 1 << bits : 0; // a palette's size; none above 8 bits
    for (int y = height - 1; y >= 0; --y) {
        if (coding == Coding::Plain) {
            QByteArray row;
            if (bits >= 24) {
                for (int x = 0; x < width; ++x) {
                    const QRgb c = expectedPixel(x, y, bits);
                    row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
                    if (bits == 32)
                        row.append('\0'); // alpha
                }
            } else {
                row.fill('\0', (width * bits + 7) / 8);
                for (int x = 0; x < width; ++x) {
                    const int bit = x * bits;
                    const int shift = 8 - bits - bit % 8;
                    row[bit / 8] =
                        char(uchar(row[bit / 8]) | (patternIndex(x, y, colours) << shift));
                }
            }
            while (row.size() % 4)
                row.append('\0');
            data += row;
            continue;
        }
        // Encoded runs of equal pixels (for 4 bits: runs of one repeated pair), then end of line.
        int x = 0;
        while (x < width) {
            const int first = patternIndex(x, y, colours);
            int run = 1;
            while (x + run < width && run < 255 && patternIndex(x + run, y, colours) == first)
                ++run;
            data.append(char(run));
            data.append(char(coding == Coding::Rle8 ? first : (first << 4) | first));
            x += run;
        }
        data.append('\0').append('\0');
    }
    if (coding != Coding::Plain)
        data.append('\0').append('\1'); // end of the bitmap
    return data;
}

inline QByteArray file(int width, int height, int bits, Coding coding = Coding::Plain)
{
    const int colours = bits >= 24 ? 0 : 1 << bits;
    const QByteArray pixels = pixelData(width, height, bits, coding);
    // 32 bits come with a version 4 header, which holds the colour masks and the alpha mask.
    const int headerSize = bits == 32 ? 108 : 40;
    const int pixelsAt = 14 + headerSize + 4 * colours;
    QByteArray bytes(pixelsAt, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, quint32(pixelsAt + pixels.size()));
    put32(bytes, 10, quint32(pixelsAt));
    put32(bytes, 14, quint32(headerSize));
    put32(bytes, 18, quint32(width));
    put32(bytes, 22, quint32(height));
    put16(bytes, 26, 1);
    put16(bytes, 28, quint16(bits));
    const quint32 bitFields = 3;
    put32(bytes, 30,
          bits == 32                ? bitFields
          : coding == Coding::Plain ? 0
          : coding == Coding::Rle8  ? 1
                                    : 2);
    put32(bytes, 34, quint32(pixels.size()));
    put32(bytes, 38, 2835); // 72 dpi
    put32(bytes, 42, 2835);
    put32(bytes, 46, quint32(colours));
    if (bits == 32) {
        put32(bytes, 54, 0x00ff0000); // red
        put32(bytes, 58, 0x0000ff00); // green
        put32(bytes, 62, 0x000000ff); // blue
        put32(bytes, 66, 0xff000000); // alpha
        put32(bytes, 70, 0x73524742); // "sRGB"
    }
    for (int i = 0; i < colours; ++i) {
        const QRgb c = paletteColour(i);
        bytes[54 + 4 * i] = char(qBlue(c));
        bytes[55 + 4 * i] = char(qGreen(c));
        bytes[56 + 4 * i] = char(qRed(c));
    }
    return bytes + pixels;
}

} // namespace bitmaps
