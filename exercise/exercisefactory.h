#pragma once

#include "exercise/appcontext.h"
#include "exercise/exercisewindow.h"

#include <QPointer>

#include <array>
#include <memory>

// A new exercise window of the level and variant (TForm3, TForm1 or TForm4), built but not yet
// created from its picture.
std::unique_ptr<ExerciseWindow> makeExerciseWindow(Level level, int variant, AppContext& context);

// Creates the exercise window of a level for "Начать" and keeps the newest window of each level.
class ExerciseWindowFactory final : public ExerciseWindows
{
public:
    explicit ExerciseWindowFactory(AppContext& context);
    // Windows still open when the program ends go without a close: nothing is journalled then.
    ~ExerciseWindowFactory() override;

    // The level's new window, hidden, with caption and picture. When the picture cannot be
    // loaded the box has been shown, the program is told to end with status 1 and the result is
    // nullptr.
    QWidget* create(Level level, int variant) override;

    // The newest window of the level while it is open; a closed window is released.
    ExerciseWindow* newest(Level level) const;

private:
    AppContext& m_context;
    std::array<QPointer<ExerciseWindow>, kLevelCount> m_newest;
};
