#pragma once

#include "journal/linegrammar.h"
#include "teacher/journalreader.h"

#include <QList>

#include <array>
#include <functional>
#include <optional>
#include <utility>

// Rebuilding runs from the journal alone: each line goes to the run whose state expects it.
namespace reading {

// How many of the newest runs a line may still belong to: more than the computers of a lab that
// can be writing at once, and it keeps a long journal full of stray lines quick to read.
inline constexpr qsizetype kRunsInReach = 64;
// The exercises a run has room for at its first.
inline constexpr qsizetype kExercisesAtOnce = 8;

// At most kNoteTextLimit characters of the line, for a note.
QString noteText(QStringView line);

enum class RunState
{
    AwaitStarted,
    AwaitSurname,
    AwaitHeaderEnd,
    Idle,
    AwaitVariant,
    Open,
    AwaitExerciseEnd
};

struct Building
{
    RunRecord record;
    RunState state = RunState::AwaitStarted;
    QList<std::pair<quint64, int>> headerLines; // the keys and numbers of its first lines
    int lastLine = 0;                           // the number of the last line it took
};

// Two runs overlap in time when the older one took a line after the newer began, or had not yet
// begun any exercise when it did (both pupils signed in, then worked): only then could either of
// them have written a line that both can take.
inline bool overlap(const Building& a, const Building& b)
{
    const bool aFirst = a.record.line < b.record.line;
    const Building& older = aFirst ? a : b;
    const Building& newer = aFirst ? b : a;
    return older.lastLine > newer.record.line || older.record.exercises.isEmpty();
}

enum class Fit
{
    No,
    Fallback,
    Rare,
    Strict
};

// How well a run in its state takes a line: Strict is the order the trainer writes in, Rare the
// same order on a path seldom taken (an exercise closed without any line), Fallback that order
// with a line lost to a failed write. lastNotDone: the run's last exercise was closed as not done.
Fit stateFit(RunState s, Kind kind, bool lastNotDone);
Fit fitOf(const Building& run, Kind kind);

constexpr int kStateCount = 7;
// The states (bit 1 << state) in which a run takes a line of the kind with the fit, whether its
// last exercise was closed as not done or not.
unsigned statesFitting(Kind kind, Fit fit);

// Places the journal's lines that the run record does not account for. It keeps only the runs
// still in reach of a line; older ones are final and leave through finish().
class Assembler final
{
public:
    using Finished = std::function<void(RunRecord&&)>;

    // Gives the note back, without its text, when the line fits no run. The run takes the
    // event's texts.
    std::optional<JournalNote> take(Event&& event, int line, const Finished& finished)
    {
        if (event.kind == Kind::Stars) {
            startRun(line, std::move(event.time), finished);
            m_runs.last().headerLines.append({event.key, line});
            return std::nullopt;
        }
        int index = chooseRun(event.kind);
        if (index < 0 && (event.kind == Kind::Started || event.kind == Kind::Surname)) {
            // A header whose first lines are missing still begins a run.
            startRun(line, std::move(event.time), finished);
            index = static_cast<int>(m_runs.size()) - 1;
        }
        if (index < 0) {
            m_previous = -1;
            return JournalNote{JournalNote::Kind::OutOfPlace, line, {}};
        }
        if (index != static_cast<int>(m_runs.size()) - 1) {
            for (qsizetype i = index; i < m_runs.size(); ++i)
                m_runs[i].record.interleaved = true;
        }
        const bool contested = contestedBy(index, event.kind);
        Building& run = m_runs[index];
        if (event.kind == Kind::Started)
            run.headerLines.append({event.key, line});
        run.lastLine = line;
        const bool older = index + 1 < m_runs.size();
        const bool hadNone = run.record.exercises.isEmpty();
        --m_inState[static_cast<int>(run.state)];
        apply(run, event, line);
        ++m_inState[static_cast<int>(run.state)];
        if (older) {
            m_olderLast = std::max(m_olderLast, line);
            m_olderEmpty -= hadNone && !run.record.exercises.isEmpty();
        }
        if (contested && !run.record.exercises.isEmpty() && event.kind != Kind::Surname &&
            event.kind != Kind::Started)
            run.record.exercises.last().ownerGuessed = true;
        m_previous = index;
        return std::nullopt;
    }

    void finish(const Finished& finished)
    {
        for (Building& run : m_runs)
            finished(std::move(run.record));
        m_runs.clear();
        m_inState.fill(0);
        m_previous = -1;
        summarizeOlder();
    }

    const QList<Building>& runs() const { return m_runs; }

    // Drops the runs begun at or after line `from` that hold nothing but the start of a header;
    // gives back the keys and numbers of their lines, oldest first.
    QList<std::pair<quint64, int>> dropHeadersSince(int from)
    {
        QList<std::pair<quint64, int>> lines;
        for (qsizetype i = m_runs.size() - 1; i >= 0; --i) {
            const Building& run = m_runs[i];
            if (run.record.line < from)
                break;
            if ((run.state == RunState::AwaitStarted || run.state == RunState::AwaitSurname) &&
                !run.record.hasSurname && run.record.exercises.isEmpty()) {
                lines = run.headerLines + lines;
                --m_inState[static_cast<int>(run.state)];
                m_runs.removeAt(i);
            }
        }
        std::sort(lines.begin(), lines.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        m_previous = -1;
        summarizeOlder();
        return lines;
    }

private:
    void startRun(int line, QString&& time, const Finished& finished)
    {
        if (m_runs.size() >= kRunsInReach) {
            --m_inState[static_cast<int>(m_runs.first().state)];
            m_olderEmpty -= m_runs.first().record.exercises.isEmpty();
            finished(std::move(m_runs.first().record));
            m_runs.removeFirst();
        }
        if (!m_runs.isEmpty()) {
            // The newest run so far becomes an older one.
            m_olderLast = std::max(m_olderLast, m_runs.last().lastLine);
            m_olderEmpty += m_runs.last().record.exercises.isEmpty();
        }
        Building run;
        run.record.line = line;
        run.record.time = std::move(time);
        ++m_inState[static_cast<int>(run.state)];
        m_runs.append(std::move(run));
        m_previous = static_cast<int>(m_runs.size()) - 1;
    }

    // Lines that continue what one action writes go first to the run that took the line before;
    // the first line of an action goes to the newest run that can take it.
    int chooseRun(Kind kind) const
    {
        for (const Fit wanted : {Fit::Strict, Fit::Rare, Fit::Fallback}) {
            if (continues(kind) && m_previous >= 0 && fitOf(m_runs[m_previous], kind) == wanted)
                return m_previous;
            if (inStates(kind, wanted) == 0)
                continue;
            for (qsizetype i = m_runs.size() - 1; i >= 0; --i) {
                if (fitOf(m_runs[i], kind) == wanted)
                    return static_cast<int>(i);
            }
        }
        return -1;
    }

    static bool continues(Kind kind)
    {
        return kind == Kind::Started || kind == Kind::Surname || kind == Kind::Separator ||
               kind == Kind::VariantLine;
    }

    // Another run could have taken the line as well as the chosen one: the journal cannot tell
    // which pupil wrote it. A line that continues the action of the line before is its run's.
    // The runs that could have taken the line as well, and overlap the chosen one in time, are
    // marked: the exercise they may have lost to it is a guess too, even where they hold none.
    bool contestedBy(int chosen, Kind kind)
    {
        if (continues(kind) && chosen == m_previous)
            return false;
        // The newest run overlaps none of the older ones when none of them took a line after it
        // began and each had begun an exercise: the usual lesson, one run after another.
        if (chosen + 1 == m_runs.size() && m_olderEmpty == 0 &&
            m_olderLast <= m_runs[chosen].record.line)
            return false;
        const Fit fit = fitOf(std::as_const(m_runs)[chosen], kind);
        // The counts per state rule most lines out at once; a close tried again depends on more
        // than the state and is looked at run by run.
        if (!(kind == Kind::NotDone && fit == Fit::Fallback) && inStates(kind, fit) < 2)
            return false;
        bool contested = false;
        const QList<Building>& runs = m_runs;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            // The overlap first: it rules out nearly every run of a lesson one after another.
            if (i == chosen || !overlap(runs[i], runs[chosen]) || fitOf(runs[i], kind) != fit)
                continue;
            contested = true;
            if (kind == Kind::LevelLine || kind == Kind::GradeLine || kind == Kind::NotDone)
                m_runs[i].record.mayHaveLost = true;
        }
        return contested;
    }

    static void apply(Building& run, Event& event, int line)
    {
        RunRecord& record = run.record;
        switch (event.kind) {
        case Kind::Stars:
            break;
        case Kind::Started:
            if (record.time.isEmpty())
                record.time = std::move(event.time);
            run.state = RunState::AwaitSurname;
            break;
        case Kind::Surname:
            record.surname = std::move(event.surname);
            record.hasSurname = true;
            if (record.time.isEmpty())
                record.time = std::move(event.time);
            run.state = RunState::AwaitHeaderEnd;
            break;
        case Kind::Separator:
            run.state = RunState::Idle;
            break;
        case Kind::LevelLine: {
            // Room for a lesson's exercises at once: grown one by one, a run's list was moved
            // three or four times. A run kept to its end is squeezed (finishRun()).
            if (record.exercises.isEmpty())
                record.exercises.reserve(kExercisesAtOnce);
            ExerciseRecord& exercise = record.exercises.emplace_back();
            exercise.level = event.level;
            exercise.line = line;
            exercise.startTime = std::move(event.time);
            run.state = RunState::AwaitVariant;
            break;
        }
        case Kind::VariantLine:
            record.exercises.last().variant = event.number;
            run.state = RunState::Open;
            break;
        case Kind::GradeLine:
            record.exercises.last().outcome = Outcome::Graded;
            record.exercises.last().grade = event.number;
            record.exercises.last().endTime = std::move(event.time);
            run.state = RunState::AwaitExerciseEnd;
            break;
        case Kind::NotDone:
            if (record.exercises.last().outcome != Outcome::NotDone) {
                record.exercises.last().outcome = Outcome::NotDone;
                record.exercises.last().endTime = std::move(event.time);
            }
            run.state = RunState::AwaitExerciseEnd;
            break;
        }
    }

    // How many runs in reach are in a state that can take a line of the kind with the fit (for
    // a close tried again: may take it).
    int inStates(Kind kind, Fit fit) const
    {
        const unsigned states = statesFitting(kind, fit);
        int count = 0;
        for (int s = 0; s < kStateCount; ++s) {
            if (states & (1u << s))
                count += m_inState[s];
        }
        return count;
    }

    // What overlap() needs of all the runs but the newest: the last line any of them took, and
    // how many hold no exercise. The last line may stay above the true one when the run that
    // took it leaves; that only sends contestedBy() through the runs one by one.
    void summarizeOlder()
    {
        m_olderLast = 0;
        m_olderEmpty = 0;
        for (qsizetype i = 0; i + 1 < m_runs.size(); ++i) {
            m_olderLast = std::max(m_olderLast, m_runs[i].lastLine);
            m_olderEmpty += m_runs[i].record.exercises.isEmpty();
        }
    }

    QList<Building> m_runs;
    std::array<int, kStateCount> m_inState{}; // runs in reach per state
    int m_previous = -1;
    int m_olderLast = 0;
    int m_olderEmpty = 0;
};

// The time text of an event of the run record: as its first journal line has it, so that it

} // namespace reading
