#pragma once

#include "journal/level.h"

#include <QString>

// The folder of a level's circuit pictures below the installation folder: "SC1" for Easy.
QString pictureFolder(Level level);

// The circuit picture of a level and variant below the installation folder (for Easy, variant 3:
// InstallDir, the separator, "SC1", the separator, "sc13.bmp"), joined as installPath() joins.
QString picturePath(const QString& installDir, Level level, int variant);

// Beside each picture may stand the same circuit drawn at twice the size, for screens of twice
// the usual density, under the name Qt itself uses for such files: "sc13@2x.bmp" beside
// "sc13.bmp".
inline constexpr int kDoubleDensityScale = 2;
QString doubleDensityPicturePath(const QString& picturePath);
