#include "exercise/exercisefactory.h"

#include "exercise/Unit1.h"
#include "exercise/Unit3.h"
#include "exercise/Unit4.h"

#include <memory>

std::unique_ptr<ExerciseWindow> makeExerciseWindow(Level level, int variant, AppContext& context)
{
    switch (level) {
    case Level::Easy:
        return std::make_unique<TForm3>(context, variant);
    case Level::Medium:
        return std::make_unique<TForm1>(context, variant);
    case Level::Hard:
        break;
    }
    return std::make_unique<TForm4>(context, variant);
}

ExerciseWindowFactory::ExerciseWindowFactory(AppContext& context) : m_context(context)
{
}

ExerciseWindowFactory::~ExerciseWindowFactory()
{
    for (const QPointer<ExerciseWindow>& window : m_newest)
        delete window.data();
}

QWidget* ExerciseWindowFactory::create(Level level, int variant)
{
    std::unique_ptr<ExerciseWindow> window = makeExerciseWindow(level, variant, m_context);
    if (!window->FormCreate()) {
        m_context.exitProgram(1);
        return nullptr;
    }
    m_newest[static_cast<size_t>(levelIndex(level))] = window.get();
    return window.release();
}

ExerciseWindow* ExerciseWindowFactory::newest(Level level) const
{
    return m_newest[static_cast<size_t>(levelIndex(level))].data();
}
