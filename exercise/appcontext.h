#pragma once

#include "journal/journal.h"
#include "journal/level.h"
#include "journal/runlog.h"

#include <QString>

#include <array>
#include <functional>

class Clock;
class InstallKeyStore;
class MessageBoxes;
class QWidget;
class TLoginForm;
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

// The window an exercise goes back to when it closes, the level and variant window. The exercise
// writes its journal lines and its run record events through it.
class ReturnWindow : public JournalWriter
{
public:
    // Shows the window again, in front and active.
    virtual void comeBack() = 0;
    // The run record beside the journal: which run wrote the journal's lines.
    virtual RunLog& runLog() = 0;
};

// What the windows of one run share: the services they use and the run's process-wide state.
struct AppContext
{
    MessageBoxes& boxes;
    const Clock& clock;
    const InstallKeyStore& installKey;
    // Ends the program with a status once the current handler returns.
    std::function<void(int)> exitProgram;
    // The journal's time format; empty for the user's own long time format.
    QString timeFormat = {};
    ExerciseWindows* exercises = nullptr;

    // The installation folder that the sign-in found; empty before, and when the key holds a
    // value of the wrong kind.
    QString InstallDir;
    TLoginForm* LoginForm = nullptr;
    TMainForm* MainForm = nullptr;
    // The level and variant window while it exists, as the exercise windows see it.
    ReturnWindow* returnWindow = nullptr;
    // One Variant per level, 0 until "Начать" stores one from 1 to 8.
    std::array<qint32, kLevelCount> Variant{};

    qint32& variantOf(Level level) { return Variant[static_cast<size_t>(levelIndex(level))]; }
};
