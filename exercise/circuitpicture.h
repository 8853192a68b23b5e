#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The most memory a decoded picture may take, in megabytes: enough for a 600-dpi scan of an A4
// page at 32 bits a pixel (4961 x 7016, 133 MiB), and a bound that no damaged or hostile header
// gets past, however wide or high it claims the picture is.
inline constexpr int kPictureMemoryLimitMb = 256;

// Reads a circuit picture as a Windows bitmap, whatever the file's content claims to be. Nothing
// when the file is missing, unreadable, not a bitmap or would take more memory than the limit.
std::optional<QImage> loadCircuitPicture(const QString& path);

// The quick way for the one kind of file the installation ships: a Windows bitmap of 24 bits a
// pixel, uncompressed, with the usual 40-byte header, every row of it in the file. The same image
// as Qt's bitmap reader makes of that file, read with one open and one pass over the pixels.
// Nothing for a file of any other kind or with anything doubtful in its header;
// loadCircuitPicture then hands it to Qt's reader.
std::optional<QImage> loadPlainBitmap(const QString& path);

// True when doubleDensity is plain drawn at twice the size: exactly twice as wide and high, and
// shrunk back, with its ink where plain has ink. An installation that puts its own picture in
// place of one of ours keeps a double of the old picture beside it; that one must not be shown.
bool isDoubleDensityOf(const QImage& doubleDensity, const QImage& plain);
