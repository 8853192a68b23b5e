#include "teacher/runassembly.h"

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

bool overlap(const Building& a, const Building& b)
{
    const bool aFirst = a.record.line < b.record.line;
    const Building& older = aFirst ? a : b;
    const Building& newer = aFirst ? b : a;
    return older.lastLine > newer.record.line || older.record.exercises.isEmpty();
}

Fit fitOf(const Building& run, Kind kind)
{
    const QList<ExerciseRecord>& exercises = run.record.exercises;
    return stateFit(run.state, kind,
                    !exercises.isEmpty() && exercises.last().outcome == Outcome::NotDone);
}
} // namespace reading
