#pragma once

#include "exercise/level.h"

#include <QString>

// The folder of a level's circuit pictures below the installation folder: "SC1" for Easy.
QString pictureFolder(Level level);

// The circuit picture of a level and variant below the installation folder (for Easy, variant 3:
// InstallDir, the separator, "SC1", the separator, "sc13.bmp"), joined as installPath() joins.
QString picturePath(const QString& installDir, Level level, int variant);
