#pragma once

#include "journal/level.h"

#include <QString>

// What a screen reader reads for the picture of a level's variant: each output's formula in words,
// "V равно НЕ (X ИЛИ Y)", the outputs joined by "; ". Made at build time from the circuit files
// the pictures are drawn from. Empty for a variant outside 1 to kVariantCount.
QString pictureDescription(Level level, int variant);
