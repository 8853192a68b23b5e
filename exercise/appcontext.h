#pragma once

#include "journal/level.h"

#include <QString>

#include <functional>
#include <optional>

class Clock;
class InstallKeyStore;
class MessageBoxes;
class QWidget;
class Run;
class TMainForm;

// Creates the exercise windows for "Начать"; the exercise windows' factory fills it in.
class ExerciseWindows
{
public:
    virtual ~ExerciseWindows() = default;
    // The level's new exercise window for the variant, hidden, with caption and picture set.
    // nullptr when the picture could not be loaded: the box has been shown and the program is
    // ending.
    virtual QWidget* create(Level level, int variant) = 0;
};

// The window an exercise goes back to when it closes, the level and variant window.
class ReturnWindow
{
public:
    virtual ~ReturnWindow() = default;
    // Shows the window again, in front and active.
    virtual void comeBack() = 0;
};

// What a classroom tool may ask of the start on the command line: the level chosen and the variant
// typed in the level and variant window once the pupil has signed in.
struct StartOptions
{
    std::optional<Level> level;
    std::optional<qint32> variant; // 1 to 8
};

// What the windows of one run share: the services they use and the run's process-wide state.
struct AppContext
{
    MessageBoxes& boxes;
    const Clock& clock;
    const InstallKeyStore& installKey;
    // Ends the program with a status once the current handler returns.
    std::function<void(int)> exitProgram;
    // The journal and the run record that every window writes through; the program makes it.
    Run* run = nullptr;
    ExerciseWindows* exercises = nullptr;
    // The level and variant the command line asked for, set in the level and variant window.
    StartOptions start = {};

    // The installation folder that the sign-in found; empty before, and when the key holds a
    // value of the wrong kind.
    QString InstallDir = {};
    QWidget* LoginForm = nullptr;
    TMainForm* MainForm = nullptr;
    // The level and variant window while it exists, as the exercise windows see it.
    ReturnWindow* returnWindow = nullptr;
};
