#include "teacher/runassembly.h"

#include <array>

namespace reading {

QString noteText(QStringView line)
{
    if (line.size() <= kNoteTextLimit)
        return line.toString();
    return line.left(kNoteTextLimit - 1).toString() + QChar(0x2026);
}

bool inHeader(RunState s)
{
    return s == RunState::AwaitStarted || s == RunState::AwaitSurname ||
           s == RunState::AwaitHeaderEnd;
}
Fit stateFit(RunState s, Kind kind, bool lastNotDone)
{
    switch (kind) {
    case Kind::Stars:
        return Fit::No;
    case Kind::Started:
        return s == RunState::AwaitStarted ? Fit::Strict : Fit::No;
    // A header is written by one action that stops at a failed line, so in a run whose header is
    // unfinished the lines after a lost one are what comes next.
    case Kind::Surname:
        return s == RunState::AwaitSurname || s == RunState::AwaitStarted ? Fit::Strict : Fit::No;
    case Kind::Separator:
        return inHeader(s) || s == RunState::AwaitExerciseEnd ? Fit::Strict : Fit::No;
    case Kind::LevelLine:
        if (s == RunState::Idle || inHeader(s))
            return Fit::Strict;
        if (s == RunState::Open)
            return Fit::Rare;
        return s == RunState::AwaitVariant || s == RunState::AwaitExerciseEnd ? Fit::Fallback
                                                                              : Fit::No;
    case Kind::VariantLine:
        return s == RunState::AwaitVariant ? Fit::Strict : Fit::No;
    case Kind::GradeLine:
        if (s == RunState::Open)
            return Fit::Strict;
        return s == RunState::AwaitVariant ? Fit::Fallback : Fit::No;
    case Kind::NotDone:
        if (s == RunState::Open)
            return Fit::Strict;
        // A close whose separator failed writes its line again at the next attempt.
        if (s == RunState::AwaitExerciseEnd && lastNotDone)
            return Fit::Fallback;
        return s == RunState::AwaitVariant ? Fit::Fallback : Fit::No;
    }
    return Fit::No;
}

namespace {

constexpr int kKindCount = static_cast<int>(Kind::NotDone) + 1;
constexpr int kFitCount = static_cast<int>(Fit::Strict) + 1;

// stateFit for every state, kind and close, and the states that give a kind each fit: asked for
// every line and every run in reach, it is looked up rather than worked out.
struct Fits
{
    std::array<std::array<std::array<Fit, 2>, kKindCount>, kStateCount> fit{};
    std::array<std::array<unsigned, kFitCount>, kKindCount> states{};
};

const Fits kFits = [] {
    Fits fits;
    for (int s = 0; s < kStateCount; ++s) {
        for (int k = 0; k < kKindCount; ++k) {
            for (const bool lastNotDone : {false, true}) {
                const Fit fit = stateFit(RunState(s), Kind(k), lastNotDone);
                fits.fit[s][k][lastNotDone] = fit;
                fits.states[k][static_cast<int>(fit)] |= 1u << s;
            }
        }
    }
    return fits;
}();

} // namespace

Fit fitOf(const Building& run, Kind kind)
{
    const QList<ExerciseRecord>& exercises = run.record.exercises;
    const bool lastNotDone = !exercises.isEmpty() && exercises.last().outcome == Outcome::NotDone;
    return kFits.fit[static_cast<int>(run.state)][static_cast<int>(kind)][lastNotDone];
}

unsigned statesFitting(Kind kind, Fit fit)
{
    return kFits.states[static_cast<int>(kind)][static_cast<int>(fit)];
}
} // namespace reading
