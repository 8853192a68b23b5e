#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Reads a circuit picture as a Windows bitmap, whatever the file's content claims to be. Nothing
// when the file is missing, unreadable, not a bitmap or larger than a picture can sensibly be.
std::optional<QImage> loadCircuitPicture(const QString& path);
