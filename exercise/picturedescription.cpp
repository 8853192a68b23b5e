/*
 * Looks a description up in a table compiled into the program; variants count from 1, so variant 3
 * reads column 2.
 */
#include "exercise/picturedescription.h"

namespace {

// clang-format off
const char* const kDescriptions[kLevelCount][kVariantCount] = {
#include "circuitdescriptions.inc"
};
// clang-format on

} // namespace

QString pictureDescription(Level level, int variant)
{
    if (!isVariant(variant))
        return QString();
    return QString::fromUtf8(
        kDescriptions[levelIndex(level)][static_cast<std::size_t>(variant - 1)]);
}
