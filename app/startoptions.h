#pragma once

#include "exercise/appcontext.h"

#include <QString>
#include <QStringList>

#include <optional>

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
