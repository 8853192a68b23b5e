#pragma once

#include "exercise/level.h"

#include <QString>
#include <QStringList>

#include <optional>

// What a classroom tool may ask of the start: the level chosen and the variant typed in the level
// and variant window once the pupil has signed in. Without either the window starts as always.
struct StartOptions
{
    std::optional<Level> level;
    std::optional<qint32> variant; // 1 to 8
};

// The command line read: the options, or the words that say what is wrong with it (Russian, one
// line, for standard error), or a request for the usage text.
struct StartCommandLine
{
    StartOptions options;
    QString error;
    bool help = false;
};

// Reads the command line, the program's name first. Qt's own options for the window system
// ("-platform", "-display", "-style" and the like) are let through for Qt to take.
StartCommandLine parseStartCommandLine(const QStringList& arguments);

// How the trainer is started, for --help and after an error.
QString startUsage();
