#include "teacher/journalreader.h"

#include "journal/journal.h"
#include "journal/journaltext.h"
#include "journal/runlog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

const QString kTimeMark = QStringLiteral(" //");

// How many of the newest runs a line may still belong to: more than the computers of a lab that
// can be writing at once, and it keeps a long journal full of stray lines quick to read.
constexpr qsizetype kRunsInReach = 64;

// How far before the record's first surname line its sign-in's first lines may stand: the
// header's two lines before it, and the lines of the other computers that signed in with it.
constexpr int kHeaderReach = 256;

// No line the trainer writes comes near this; a longer one keeps its start only.
constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;
constexpr qint64 kChunkBytes = qint64(1) << 20;
// When this much of a file holds not one trainer's line, it is not a journal.
constexpr qint64 kJournalEvidenceBytes = qint64(1) << 20;
// Lines kept to be read again when the run record names their run only after they were read.
constexpr qsizetype kReplayLines = 4096;
constexpr qsizetype kReplayChars = qsizetype(16) << 20;

enum class Kind
{
    Stars,
    Started,
    Surname,
    Separator,
    LevelLine,
    VariantLine,
    GradeLine,
    NotDone
};

struct Event
{
    Kind kind = Kind::Stars;
    QString surname;
    Level level = Level::Easy;
    int number = 0;
    QStringView timeText; // into the line read, while it is read
    QString time;         // the same, kept, for the lines whose time a run keeps
    quint64 key = 0;      // the line's text's key, where the record is read with it
};

bool isBlank(QChar c)
{
    return c.isSpace();
}

std::optional<Event> classify(QStringView message)
{
    Event event;
    // Every trainer's line begins with one of these; most lines of a damaged file with none.
    static const QString firsts = [] {
        QString chars;
        for (const QString* start : kJournalLineStarts)
            chars += start->front();
        return chars;
    }();
    if (message.isEmpty() || !firsts.contains(message.front()))
        return std::nullopt;
    // The first character tells most lines apart before any text is compared.
    const QChar first = message.front();
    const auto starts = [first, message](const QString& text) {
        return first == text.front() && message.startsWith(text);
    };
    if (first == kJournalStars.front() && message == kJournalStars) {
        event.kind = Kind::Stars;
        return event;
    }
    if (first == kJournalStarted.front() && message == kJournalStarted) {
        event.kind = Kind::Started;
        return event;
    }
    if (starts(kJournalSurnamePrefix)) {
        event.kind = Kind::Surname;
        event.surname = message.mid(kJournalSurnamePrefix.size()).toString();
        return event;
    }
    if (first == kJournalSeparator.front() && message == kJournalSeparator) {
        event.kind = Kind::Separator;
        return event;
    }
    if (first == kJournalNotDone.front() && message == kJournalNotDone) {
        event.kind = Kind::NotDone;
        return event;
    }
    if (starts(kJournalLevelPrefix)) {
        const QStringView word = message.mid(kJournalLevelPrefix.size());
        for (Level level : kLevels) {
            if (word == journalLevelWord(level)) {
                event.kind = Kind::LevelLine;
                event.level = level;
                return event;
            }
        }
        return std::nullopt;
    }
    // Only the numbers the trainer writes: a variant 1 to 8, a grade 2 to 5.
    const auto number = [&message, &starts](const QString& prefix, int low,
                                            int high) -> std::optional<int> {
        if (!starts(prefix))
            return std::nullopt;
        const QStringView digits = message.mid(prefix.size());
        if (digits.size() != 1 || !digits.at(0).isDigit())
            return std::nullopt;
        const int value = digits.at(0).digitValue();
        if (value < low || value > high)
            return std::nullopt;
        return value;
    };
    if (const auto variant = number(kJournalVariantPrefix, 1, 8)) {
        event.kind = Kind::VariantLine;
        event.number = *variant;
        return event;
    }
    if (const auto grade = number(kJournalGradePrefix, 2, 5)) {
        event.kind = Kind::GradeLine;
        event.number = *grade;
        return event;
    }
    return std::nullopt;
}

// A run of characters that are neither digits nor blanks, from at; its end.
qsizetype skipWord(QStringView text, qsizetype at)
{
    while (at < text.size() && !text.at(at).isDigit() && !isBlank(text.at(at)))
        ++at;
    return at;
}

qsizetype skipDigits(QStringView text, qsizetype at, qsizetype most)
{
    const qsizetype end = std::min(text.size(), at + most);
    while (at < end && text.at(at).isDigit())
        ++at;
    return at;
}

// The long time text of any regional setting: hours, minutes and seconds joined by one
// separator, with a morning or afternoon marker before or after.
bool isTimeText(QStringView text)
{
    qsizetype at = 0;
    // A leading marker: a word and one blank.
    const qsizetype word = skipWord(text, 0);
    if (word > 0) {
        if (word >= text.size() || text.at(word) != QLatin1Char(' '))
            return false;
        at = word + 1;
    }
    const qsizetype hours = skipDigits(text, at, 2);
    if (hours == at)
        return false;
    at = hours;
    for (int part = 0; part < 2; ++part) {
        if (at >= text.size() || text.at(at).isDigit() || isBlank(text.at(at)))
            return false;
        ++at;
        if (skipDigits(text, at, 2) != at + 2)
            return false;
        at += 2;
    }
    if (at == text.size())
        return true;
    if (text.at(at) != QLatin1Char(' '))
        return false;
    const qsizetype marker = skipWord(text, at + 1);
    return marker > at + 1 && marker == text.size();
}

// What is left of a time text cut short.
bool isTimePrefix(QStringView text)
{
    qsizetype at = skipWord(text, 0);
    if (at > 0 && at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!c.isDigit() && c != QLatin1Char(':') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

// Where the message of a line ends: before " //" and a time text (or, for a line cut short, a
// piece of one), else at the line's end.
qsizetype messageEnd(QStringView line, bool cutShort)
{
    const qsizetype mark = line.lastIndexOf(kTimeMark);
    if (mark >= 0) {
        const QStringView time = line.mid(mark + kTimeMark.size());
        if (isTimeText(time) || (cutShort && isTimePrefix(time)))
            return mark;
    }
    return line.size();
}

// The message and time of one line. A line may lack its time text (the time part then belongs
// to the message, as with a surname that holds " //"); a line cut short may hold part of one.
std::optional<Event> parseLine(QStringView line, bool cutShort)
{
    const qsizetype end = messageEnd(line, cutShort);
    if (end < line.size()) {
        if (std::optional<Event> event = classify(line.left(end))) {
            event->timeText = line.mid(end + kTimeMark.size());
            return event;
        }
    }
    return classify(line);
}

// parseLine, except that a surname holding the header's stars is taken for a surname line cut
// short and followed by the next run's header.
std::optional<Event> readLine(QStringView line, bool cutShort)
{
    std::optional<Event> event = parseLine(line, cutShort);
    if (event && event->kind == Kind::Surname && event->surname.contains(kJournalStars))
        return std::nullopt;
    return event;
}

// Where a line that is not a journal line as a whole holds the start of one after other text:
// the earliest such start whose rest reads as a journal line, or -1. Every message but the
// surname has a fixed text, so it can only start where its text ends at the message's end; a
// surname runs to the message's end and must not hold the header's stars. So each kind of line
// has one or two places to look at, and finding the join takes time in proportion to the line.
qsizetype joinPoint(QStringView line, bool cutShort)
{
    QList<qsizetype> candidates;
    const qsizetype ends[2] = {messageEnd(line, cutShort), line.size()};
    static const QStringList fixed = [] {
        QStringList texts{kJournalStars, kJournalStarted, kJournalSeparator, kJournalNotDone};
        for (Level level : kLevels)
            texts << journalLevelLine(level);
        return texts;
    }();
    for (const qsizetype end : ends) {
        for (const QString& text : fixed) {
            const qsizetype at = end - text.size();
            if (at > 0 && line.mid(at, text.size()) == text)
                candidates << at;
        }
        for (const QString* prefix : {&kJournalVariantPrefix, &kJournalGradePrefix}) {
            const qsizetype at = end - prefix->size() - 1;
            if (at > 0 && line.mid(at, prefix->size()) == *prefix)
                candidates << at;
        }
        // The surname may not hold the stars, so it starts after the last of them.
        const qsizetype stars = end >= kJournalStars.size()
                                    ? line.lastIndexOf(kJournalStars, end - kJournalStars.size())
                                    : -1;
        const qsizetype from =
            std::max<qsizetype>(1, stars < 0 ? 1 : stars - kJournalSurnamePrefix.size() + 1);
        const qsizetype at = line.indexOf(kJournalSurnamePrefix, from);
        if (at > 0)
            candidates << at;
    }
    std::sort(candidates.begin(), candidates.end());
    for (const qsizetype at : candidates) {
        if (readLine(line.mid(at), cutShort))
            return at;
    }
    return -1;
}

// A line's text without its CR.
QString bytesText(QByteArrayView bytes)
{
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return decodeJournalLine(bytes);
}

QString lineText(QString text)
{
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return withoutControls(std::move(text));
}

bool isBlankLine(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

QString noteText(QStringView line)
{
    if (line.size() <= kNoteTextLimit)
        return line.toString();
    return line.left(kNoteTextLimit - 1).toString() + QChar(0x2026);
}

quint64 lineKey(QStringView text)
{
    return static_cast<quint64>(qHash(text, 0x6272656c696f6e));
}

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
};

bool inHeader(RunState s)
{
    return s == RunState::AwaitStarted || s == RunState::AwaitSurname ||
           s == RunState::AwaitHeaderEnd;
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
// with a line lost to a failed write.
// The same for a run in state s whose last exercise was, or was not, closed as not done.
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

Fit fitOf(const Building& run, Kind kind)
{
    const QList<ExerciseRecord>& exercises = run.record.exercises;
    return stateFit(run.state, kind,
                    !exercises.isEmpty() && exercises.last().outcome == Outcome::NotDone);
}

constexpr int kStateCount = 7;

// Places the journal's lines that the run record does not account for. It keeps only the runs
// still in reach of a line; older ones are final and leave through finish().
class Assembler final
{
public:
    using Finished = std::function<void(RunRecord&&)>;

    // Gives the note back when the line fits no run.
    std::optional<JournalNote> take(const Event& event, int line, QStringView text,
                                    const Finished& finished)
    {
        if (event.kind == Kind::Stars) {
            startRun(line, event.time, finished);
            m_runs.last().headerLines.append({event.key, line});
            return std::nullopt;
        }
        int index = chooseRun(event.kind);
        if (index < 0 && (event.kind == Kind::Started || event.kind == Kind::Surname)) {
            // A header whose first lines are missing still begins a run.
            startRun(line, event.time, finished);
            index = static_cast<int>(m_runs.size()) - 1;
        }
        if (index < 0) {
            m_previous = -1;
            return JournalNote{JournalNote::Kind::OutOfPlace, line, noteText(text)};
        }
        if (index != static_cast<int>(m_runs.size()) - 1) {
            for (qsizetype i = index; i < m_runs.size(); ++i)
                m_runs[i].record.interleaved = true;
        }
        if (event.kind == Kind::Started)
            m_runs[index].headerLines.append({event.key, line});
        const bool contested = contestedBy(index, event.kind);
        --m_inState[static_cast<int>(m_runs[index].state)];
        apply(m_runs[index], event, line);
        ++m_inState[static_cast<int>(m_runs[index].state)];
        if (contested && !m_runs[index].record.exercises.isEmpty() && event.kind != Kind::Surname &&
            event.kind != Kind::Started)
            m_runs[index].record.exercises.last().ownerGuessed = true;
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
        return lines;
    }

private:
    void startRun(int line, const QString& time, const Finished& finished)
    {
        if (m_runs.size() >= kRunsInReach) {
            --m_inState[static_cast<int>(m_runs.first().state)];
            finished(std::move(m_runs.first().record));
            m_runs.removeFirst();
        }
        Building run;
        run.record.line = line;
        run.record.time = time;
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
    bool contestedBy(int chosen, Kind kind) const
    {
        if (continues(kind) && chosen == m_previous)
            return false;
        const Fit fit = fitOf(m_runs[chosen], kind);
        // The runs in the states that take the line so, the chosen one among them; a close
        // tried again depends on more than the state and is looked at run by run.
        if (!(kind == Kind::NotDone && fit == Fit::Fallback))
            return inStates(kind, fit) > 1;
        for (qsizetype i = 0; i < m_runs.size(); ++i) {
            if (i != chosen && fitOf(m_runs[i], kind) == fit)
                return true;
        }
        return false;
    }

    static void apply(Building& run, const Event& event, int line)
    {
        RunRecord& record = run.record;
        switch (event.kind) {
        case Kind::Stars:
            break;
        case Kind::Started:
            if (record.time.isEmpty())
                record.time = event.time;
            run.state = RunState::AwaitSurname;
            break;
        case Kind::Surname:
            record.surname = event.surname;
            record.hasSurname = true;
            if (record.time.isEmpty())
                record.time = event.time;
            run.state = RunState::AwaitHeaderEnd;
            break;
        case Kind::Separator:
            run.state = RunState::Idle;
            break;
        case Kind::LevelLine: {
            ExerciseRecord exercise;
            exercise.level = event.level;
            exercise.line = line;
            exercise.startTime = event.time;
            record.exercises.append(exercise);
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
            record.exercises.last().endTime = event.time;
            run.state = RunState::AwaitExerciseEnd;
            break;
        case Kind::NotDone:
            if (record.exercises.last().outcome != Outcome::NotDone) {
                record.exercises.last().outcome = Outcome::NotDone;
                record.exercises.last().endTime = event.time;
            }
            run.state = RunState::AwaitExerciseEnd;
            break;
        }
    }

    // How many runs in reach are in a state that can take a line of the kind with the fit (for
    // a close tried again: may take it).
    int inStates(Kind kind, Fit fit) const
    {
        int count = 0;
        for (int s = 0; s < kStateCount; ++s) {
            if (m_inState[s] > 0 && (stateFit(RunState(s), kind, false) == fit ||
                                     stateFit(RunState(s), kind, true) == fit))
                count += m_inState[s];
        }
        return count;
    }

    QList<Building> m_runs;
    std::array<int, kStateCount> m_inState{}; // runs in reach per state
    int m_previous = -1;
};

// The time text of an event of the run record: as its first journal line has it, so that it
// reads as the journal's own times do, else from its date and time.
QString timeText(const RunEvent& event)
{
    if (!event.journal.isEmpty()) {
        const QString& line = event.journal.first();
        const qsizetype end = messageEnd(line, false);
        if (end < line.size())
            return line.mid(end + kTimeMark.size());
    }
    return event.at.isValid() ? event.at.time().toString(QStringLiteral("H:mm:ss")) : QString();
}

// A run of the run record, built from its events.
struct RecordRun
{
    RunRecord record;
    qint64 lastSequence = 0;
    int lines = 0;   // journal lines its events say they wrote
    int matched = 0; // of those, found in the journal

    // A run whose lines are not in this journal belongs to an earlier one, moved away with its
    // record left behind: a line or two of it may read like one of this journal's by chance,
    // most of them do not. One that could write no journal line at all is still a run.
    bool inJournal() const { return lines == 0 || 2 * matched >= lines; }
};

// A journal line that the run record says a run wrote.
struct Claim
{
    int run = 0;
    int exercise = -1; // -1 for the header
};

} // namespace

int RunRecord::guessedExercises() const
{
    int count = 0;
    for (const ExerciseRecord& exercise : exercises) {
        if (interleaved || exercise.ownerGuessed)
            ++count;
    }
    return count;
}

int JournalReport::rebuiltRuns() const
{
    return static_cast<int>(
        std::count_if(runs.cbegin(), runs.cend(), [](const RunRecord& r) { return r.rebuilt; }));
}

int JournalReport::guessedExercises() const
{
    int count = 0;
    for (const RunRecord& run : runs)
        count += run.guessedExercises();
    return count;
}

QString noteKindText(JournalNote::Kind kind)
{
    switch (kind) {
    case JournalNote::Kind::Unknown:
        return QStringLiteral("неизвестная строка");
    case JournalNote::Kind::OutOfPlace:
        return QStringLiteral("строка не на своём месте");
    case JournalNote::Kind::Torn:
        return QStringLiteral("оборванная последняя строка");
    case JournalNote::Kind::Joined:
        return QStringLiteral("две строки слиты в одну");
    case JournalNote::Kind::TooLong:
        return QStringLiteral("слишком длинная строка");
    }
    return {};
}

// Everything a reader holds between two updates.
struct JournalReader::State
{
    QString journalPath;
    QString recordPath;
    std::function<void(qint64, qint64)> progress;
    std::function<void(RunRecord&&)> sink;

    // The journal as read so far.
    qint64 offset = 0;
    QByteArray head; // its first bytes, to see that the file was not replaced
    enum class Encoding
    {
        Unknown,
        EightBit,
        Utf16
    } encoding = Encoding::Unknown;
    std::optional<QStringDecoder> utf16;
    QByteArray pendingBytes; // a last line without its line end yet
    QString pendingText;     // the same for UTF-16
    bool pendingTooLong = false;
    bool stopped = false; // not a journal: nothing more is read

    // The run record as read so far.
    qint64 recordOffset = 0;
    QByteArray recordHead;
    QByteArray recordPending;
    QList<RecordRun> recordRuns;
    QHash<QString, int> recordIndex;
    // Time texts, shared: a day has no more than 86,400 of them, a journal millions of lines.
    QSet<QString> times;

    QString lastTime;

    // kept: the run stays until the end, as the record's runs do; a summary of one pass hands
    // the journal's runs on as soon as they are final and needs no table of their times.
    QString shared(QStringView time, bool kept = false)
    {
        // Lines come in bursts of one second.
        if (time.isEmpty())
            return {};
        if (time == lastTime)
            return lastTime;
        lastTime = sink && !kept ? time.toString() : *times.insert(time.toString());
        return lastTime;
    }
    // The claims on each journal line's text, oldest first: a queue per text, its nodes in one
    // list, so that millions of record lines cost a few words each.
    struct ClaimNode
    {
        Claim claim;
        qint32 next = -1;
    };
    struct ClaimQueue
    {
        qint32 head = -1;
        qint32 tail = -1;
    };
    QHash<quint64, ClaimQueue> claims;
    std::vector<ClaimNode> claimNodes;

    void addClaim(quint64 key, Claim claim)
    {
        const auto node = static_cast<qint32>(claimNodes.size());
        claimNodes.push_back({claim, -1});
        ClaimQueue& queue = claims[key];
        if (queue.tail >= 0)
            claimNodes[static_cast<size_t>(queue.tail)].next = node;
        else
            queue.head = node;
        queue.tail = node;
    }

    // Puts a claim taken back at the front of its queue.
    void giveBack(quint64 key, Claim claim)
    {
        const auto node = static_cast<qint32>(claimNodes.size());
        ClaimQueue& queue = claims[key];
        claimNodes.push_back({claim, queue.head});
        queue.head = node;
        if (queue.tail < 0)
            queue.tail = node;
        --recordRuns[claim.run].matched;
    }

    // What the lines have built, and the same at a point some lines back, with those lines, so
    // that a run whose record line comes after its journal lines can still be taken from there.
    struct Built
    {
        Assembler assembler;
        qsizetype finished = 0; // runs in `runs` below
        qsizetype notes = 0;
        qsizetype noteCount = 0;
        int lineCount = 0;
        int journalLines = 0;
        bool recordBegun = false;
    };
    Assembler assembler;
    // Lines before the record's first sign-in were written before there was a record: the
    // journal of a year before the upgrade holds lines that read exactly like the record's (a
    // separator at 9:41:02 on another day), and none of them may take a record line's place.
    bool recordBegun = false;
    QList<RunRecord> runs; // final runs, when there is no sink
    QList<JournalNote> notes;
    qsizetype noteCount = 0;
    int lineCount = 0;
    int journalLines = 0;
    int recordLines = 0;
    int recordBadLines = 0;
    bool hasRecord = false;

    struct Replay
    {
        QString text;
        int number = 0;
        bool tooLong = false;
        QList<std::pair<quint64, Claim>> used; // claims this line took
    };
    std::optional<Built> mark;
    QList<Replay> replay;
    qsizetype replayChars = 0;

    JournalReport report;

    void reset()
    {
        const auto keepProgress = std::move(progress);
        const auto keepSink = std::move(sink);
        const QString journal = journalPath;
        const QString record = recordPath;
        *this = State();
        journalPath = journal;
        recordPath = record;
        progress = keepProgress;
        sink = keepSink;
    }

    Built built() const
    {
        return {assembler, runs.size(),  notes.size(), noteCount,
                lineCount, journalLines, recordBegun};
    }

    void restore(const Built& b)
    {
        assembler = b.assembler;
        runs.resize(b.finished);
        notes.resize(b.notes);
        noteCount = b.noteCount;
        lineCount = b.lineCount;
        journalLines = b.journalLines;
        recordBegun = b.recordBegun;
    }

    void addNote(JournalNote note)
    {
        ++noteCount;
        if (notes.size() < kNotesKept)
            notes.append(std::move(note));
    }

    void finishRun(RunRecord&& run)
    {
        if (sink)
            sink(std::move(run));
        else
            runs.append(std::move(run));
    }

    void placeClaimed(const Claim& claim, int number)
    {
        RecordRun& run = recordRuns[claim.run];
        if (run.record.line == 0 || number < run.record.line)
            run.record.line = number;
        if (claim.exercise >= 0) {
            ExerciseRecord& exercise = run.record.exercises[claim.exercise];
            if (exercise.line == 0 || number < exercise.line)
                exercise.line = number;
        }
    }

    // The record begins at the first surname line that a sign-in of the record wrote.
    bool beginsRecord(quint64 key, QStringView line) const
    {
        if (!line.startsWith(kJournalSurnamePrefix))
            return false;
        const auto found = claims.constFind(key);
        return found != claims.cend() && found->head >= 0 &&
               claimNodes[static_cast<size_t>(found->head)].claim.exercise < 0;
    }

    // The record's claim on a journal line, if it has one left.
    std::optional<Claim> takeClaim(quint64 key, QList<std::pair<quint64, Claim>>* used)
    {
        const auto found = claims.find(key);
        if (found == claims.end() || found->head < 0)
            return std::nullopt;
        const ClaimNode& node = claimNodes[static_cast<size_t>(found->head)];
        const Claim claim = node.claim;
        found->head = node.next;
        if (found->head < 0)
            found->tail = -1;
        if (used)
            used->append({key, claim});
        ++recordRuns[claim.run].matched;
        return claim;
    }

    void assemble(Event event, int number, QStringView text)
    {
        // Only the times that runs keep: a run's sign-in, an exercise's start and end.
        if (event.kind != Kind::Separator && event.kind != Kind::VariantLine)
            event.time = shared(event.timeText);
        const Assembler::Finished finished = [this](RunRecord&& run) { finishRun(std::move(run)); };
        if (std::optional<JournalNote> note = assembler.take(event, number, text, finished))
            addNote(std::move(*note));
    }

    // One whole line of the journal, its line end taken off.
    void takeLine(QString line, bool tooLong, bool cutShort, QList<std::pair<quint64, Claim>>* used)
    {
        const int number = ++lineCount;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (tooLong) {
            addNote({JournalNote::Kind::TooLong, number, noteText(line)});
            return;
        }
        if (cutShort)
            addNote({JournalNote::Kind::Torn, number, noteText(line)});
        if (isBlankLine(line))
            return;

        std::optional<Claim> claim;
        const quint64 key = claims.isEmpty() ? 0 : lineKey(line);
        if (!claims.isEmpty()) {
            if (!recordBegun && beginsRecord(key, line)) {
                recordBegun = true;
                // The stars and "Программа запущена." of this sign-in, and of those signing in
                // with it, came before its surname line and began runs of the journal's own: the
                // record has those runs.
                for (const auto& [headerKey, headerLine] :
                     assembler.dropHeadersSince(number - kHeaderReach)) {
                    if (const std::optional<Claim> header = takeClaim(headerKey, used))
                        placeClaimed(*header, headerLine);
                }
            }
            if (recordBegun)
                claim = takeClaim(key, used);
        }
        if (claim) {
            ++journalLines;
            placeClaimed(*claim, number);
            return;
        }

        if (std::optional<Event> event = readLine(line, cutShort)) {
            ++journalLines;
            event->key = key;
            assemble(*event, number, line);
            return;
        }
        // A line cut short, continued by the next line written.
        const qsizetype at = joinPoint(line, cutShort);
        if (at < 0) {
            // The last line cut short has its note already.
            if (!cutShort)
                addNote({JournalNote::Kind::Unknown, number, noteText(line)});
            return;
        }
        const QStringView head = QStringView(line).left(at);
        const std::optional<Event> headEvent = readLine(head, true);
        // A surname that holds the header's stars followed by a line of its own is what a pupil
        // typed to forge that line, not two lines: the stars would have begun the next run.
        if (!headEvent && head.startsWith(kJournalSurnamePrefix) && head.contains(kJournalStars)) {
            addNote({JournalNote::Kind::Unknown, number, noteText(line)});
            return;
        }
        ++journalLines;
        addNote({JournalNote::Kind::Joined, number, noteText(line)});
        if (headEvent)
            assemble(*headEvent, number, head);
        else
            addNote({JournalNote::Kind::Unknown, number, noteText(head)});
        const QStringView rest = QStringView(line).mid(at);
        assemble(*readLine(rest, cutShort), number, rest);
    }

    // A line read now, kept to be read again if the record names its run later.
    void readNewLine(QString line, bool tooLong)
    {
        if (sink) {
            takeLine(std::move(line), tooLong, false, nullptr);
            return;
        }
        if (!mark || replay.size() >= kReplayLines || replayChars > kReplayChars) {
            mark = built();
            replay.clear();
            replayChars = 0;
        }
        Replay entry{line, lineCount + 1, tooLong, {}};
        takeLine(std::move(line), tooLong, false, &entry.used);
        replayChars += entry.text.size();
        replay.append(std::move(entry));
    }

    // New record lines took claims on lines read already: those lines are read again.
    void replayIfClaimed(const QList<quint64>& newKeys)
    {
        if (!mark || replay.isEmpty() || newKeys.isEmpty())
            return;
        QSet<quint64> kept;
        for (const Replay& entry : replay) {
            QStringView text = entry.text;
            if (text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            kept.insert(lineKey(text));
        }
        if (std::none_of(newKeys.cbegin(), newKeys.cend(),
                         [&kept](quint64 key) { return kept.contains(key); }))
            return;
        // Give back the claims the lines took, oldest last, so that they are taken again in the
        // same order.
        for (qsizetype i = replay.size() - 1; i >= 0; --i) {
            for (qsizetype u = replay[i].used.size() - 1; u >= 0; --u)
                giveBack(replay[i].used[u].first, replay[i].used[u].second);
        }
        restore(*mark);
        for (Replay& entry : replay) {
            entry.used.clear();
            takeLine(entry.text, entry.tooLong, false, &entry.used);
        }
    }

    void feedRecord(QByteArrayView chunk, QList<quint64>& newKeys);
    void feedJournal(QByteArrayView bytes);
    void buildReport();

    void takeRecordLine(QByteArrayView line, QList<quint64>& newKeys)
    {
        if (line.trimmed().isEmpty())
            return;
        ++recordLines;
        const std::optional<RunEvent> event = parseRunEvent(line);
        if (!event) {
            ++recordBadLines;
            return;
        }
        int index = recordIndex.value(event->runId, -1);
        if (index < 0) {
            if (event->kind != RunEventKind::SignIn) {
                // The sign-in's line was lost: the run is the journal's to rebuild.
                ++recordBadLines;
                return;
            }
            index = static_cast<int>(recordRuns.size());
            recordIndex.insert(event->runId, index);
            RecordRun run;
            run.record.rebuilt = false;
            run.record.runId = event->runId;
            run.record.surname = event->surname;
            run.record.hasSurname = true;
            run.record.computer = event->computer;
            run.record.account = event->account;
            run.record.startedAt = event->at;
            run.record.time = shared(timeText(*event), true);
            recordRuns.append(std::move(run));
        }
        RecordRun& run = recordRuns[index];
        if (event->sequence <= run.lastSequence) {
            ++recordBadLines; // the same event twice
            return;
        }
        run.lastSequence = event->sequence;
        QList<ExerciseRecord>& exercises = run.record.exercises;
        int exercise = -1;
        switch (event->kind) {
        case RunEventKind::SignIn:
            break;
        case RunEventKind::Start: {
            ExerciseRecord e;
            e.level = event->level;
            e.variant = event->variant;
            // In UTC, which takes no room of its own; the run's sign-in keeps the offset.
            e.startedAt = event->at.toUTC();
            e.startTime = shared(timeText(*event), true);
            exercises.append(e);
            exercise = static_cast<int>(exercises.size()) - 1;
            break;
        }
        case RunEventKind::Check:
        case RunEventKind::NotDone: {
            if (exercises.isEmpty() || exercises.last().level != event->level ||
                exercises.last().variant != event->variant) {
                ++recordBadLines;
                return;
            }
            ExerciseRecord& e = exercises.last();
            exercise = static_cast<int>(exercises.size()) - 1;
            if (event->kind == RunEventKind::Check) {
                e.outcome = Outcome::Graded;
                e.grade = event->grade;
                e.wrongCells = event->wrong;
            } else if (e.outcome == Outcome::NotDone) {
                break; // a close tried again after a failed line
            } else if (e.outcome == Outcome::Graded) {
                ++recordBadLines; // a graded sheet is never closed as not done
                return;
            } else {
                e.outcome = Outcome::NotDone;
            }
            e.answers = event->answers;
            e.endedAt = event->at.toUTC();
            e.endTime = shared(timeText(*event), true);
            break;
        }
        }
        for (const QString& journalLine : event->journal) {
            const quint64 key = lineKey(journalLine);
            addClaim(key, {index, exercise});
            newKeys.append(key);
            ++run.lines;
        }
    }
};

namespace {

// Whether the open file is still the one of which head was read; a file that shrank or begins
// otherwise was replaced (a new journal, one restored from a copy).
bool sameFile(QFile& file, qint64 offset, const QByteArray& head)
{
    if (file.size() < offset)
        return false;
    return head.isEmpty() || file.peek(head.size()) == head;
}

QString sizeText(qint64 bytes)
{
    if (bytes >= qint64(10) << 30)
        return QStringLiteral("%1 ГБ").arg(bytes >> 30);
    return QStringLiteral("%1 МБ").arg(bytes >> 20);
}

} // namespace

void JournalReader::State::feedRecord(QByteArrayView chunk, QList<quint64>& newKeys)
{
    if (recordHead.size() < 64)
        recordHead += chunk.first(std::min<qsizetype>(chunk.size(), 64 - recordHead.size()));
    recordOffset += chunk.size();
    qsizetype from = 0;
    while (true) {
        const qsizetype end = chunk.indexOf('\n', from);
        if (end < 0)
            break;
        if (recordPending.isEmpty()) {
            takeRecordLine(chunk.sliced(from, end - from), newKeys);
        } else {
            recordPending += chunk.sliced(from, end - from);
            takeRecordLine(recordPending, newKeys);
            recordPending.clear();
        }
        from = end + 1;
    }
    recordPending += chunk.sliced(from);
}

void JournalReader::State::feedJournal(QByteArrayView bytes)
{
    if (head.size() < 64)
        head += bytes.first(std::min<qsizetype>(bytes.size(), 64 - head.size()));
    const bool atStart = offset == 0;
    offset += bytes.size();
    if (encoding == Encoding::Unknown) {
        if (atStart && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
            encoding = Encoding::Utf16;
            utf16.emplace(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                       : QStringDecoder::Utf16BE);
            bytes = bytes.sliced(2);
        } else {
            encoding = Encoding::EightBit;
            if (atStart && bytes.startsWith("\xEF\xBB\xBF"))
                bytes = bytes.sliced(3);
        }
    }
    if (encoding == Encoding::Utf16) {
        const QString text = utf16->decode(bytes);
        qsizetype from = 0;
        while (true) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), from);
            if (end < 0)
                break;
            QString line = pendingText;
            line += QStringView(text).sliced(from, end - from);
            pendingText.clear();
            const bool tooLong = pendingTooLong || line.size() > kMaxLineBytes;
            if (tooLong)
                line.truncate(kNoteTextLimit);
            pendingTooLong = false;
            readNewLine(lineText(std::move(line)), tooLong);
            from = end + 1;
        }
        if (!pendingTooLong)
            pendingText += QStringView(text).mid(from);
        if (pendingText.size() > kMaxLineBytes) {
            pendingText.truncate(kNoteTextLimit);
            pendingTooLong = true;
        }
    } else {
        qsizetype from = 0;
        while (true) {
            const qsizetype end = bytes.indexOf('\n', from);
            if (end < 0)
                break;
            const QByteArrayView piece = bytes.sliced(from, end - from);
            if (pendingBytes.isEmpty() && !pendingTooLong) {
                const bool tooLong = piece.size() > kMaxLineBytes;
                readNewLine(bytesText(tooLong ? piece.first(kNoteTextLimit) : piece), tooLong);
            } else {
                if (!pendingTooLong)
                    pendingBytes += piece;
                const bool tooLong = pendingTooLong || pendingBytes.size() > kMaxLineBytes;
                if (tooLong)
                    pendingBytes.truncate(kNoteTextLimit);
                readNewLine(bytesText(pendingBytes), tooLong);
                pendingBytes.clear();
                pendingTooLong = false;
            }
            from = end + 1;
        }
        if (!pendingTooLong)
            pendingBytes += bytes.sliced(from);
        if (pendingBytes.size() > kMaxLineBytes) {
            pendingBytes.truncate(kNoteTextLimit);
            pendingTooLong = true;
        }
    }
    if (journalLines == 0 && offset >= kJournalEvidenceBytes)
        stopped = true;
}

void JournalReader::State::buildReport()
{
    // The last line as it stands now, cut short or still being written, goes into the report
    // only: it is read for good once it is whole.
    const Built before = built();
    QList<std::pair<quint64, Claim>> used;
    const bool torn =
        encoding == Encoding::Utf16 ? !pendingText.isEmpty() : !pendingBytes.isEmpty();
    if (torn && !stopped) {
        const QString text =
            encoding == Encoding::Utf16 ? lineText(pendingText) : bytesText(pendingBytes);
        takeLine(text, pendingTooLong, !pendingTooLong, &used);
    }
    report = JournalReport();
    report.lineCount = lineCount;
    report.journalLines = journalLines;
    // A file given up on, or one whole line longer than any journal's, is not a journal either.
    report.notJournal = journalLines == 0 && (lineCount > 0 || stopped || pendingTooLong);
    report.hasRecord = hasRecord;
    report.recordLines = recordLines;
    report.recordBadLines = recordBadLines;
    if (sink) {
        assembler.finish([this](RunRecord&& run) { sink(std::move(run)); });
    } else {
        report.runs = runs;
        for (const Building& run : assembler.runs())
            report.runs.append(run.record);
    }
    // The rebuilt runs stand in line order already, the record's nearly so: the window asks
    // for this after every line a pupil writes, so the two are merged rather than sorted anew.
    const auto byLine = [](const RunRecord& a, const RunRecord& b) { return a.line < b.line; };
    const qsizetype rebuilt = report.runs.size();
    for (const RecordRun& run : recordRuns) {
        if (!run.inJournal())
            continue;
        if (sink)
            sink(RunRecord(run.record));
        else
            report.runs.append(run.record);
    }
    const auto middle = report.runs.begin() + rebuilt;
    if (!std::is_sorted(report.runs.begin(), middle, byLine))
        std::stable_sort(report.runs.begin(), middle, byLine);
    if (!std::is_sorted(middle, report.runs.end(), byLine))
        std::stable_sort(middle, report.runs.end(), byLine);
    std::inplace_merge(report.runs.begin(), middle, report.runs.end(), byLine);
    report.notes = notes;
    report.noteCount = noteCount;
    if (!sink) {
        restore(before);
        for (qsizetype u = used.size() - 1; u >= 0; --u)
            giveBack(used[u].first, used[u].second);
    }
}

JournalReader::JournalReader(const QString& journalPath)
    : JournalReader(journalPath, runRecordPathFor(journalPath))
{
}

JournalReader::JournalReader(const QString& journalPath, const QString& recordPath)
    : m_state(std::make_unique<State>())
{
    m_state->journalPath = journalPath;
    m_state->recordPath = recordPath;
}

JournalReader::~JournalReader() = default;

void JournalReader::setProgress(std::function<void(qint64, qint64)> progress)
{
    m_state->progress = std::move(progress);
}

void JournalReader::setRunSink(std::function<void(RunRecord&&)> sink)
{
    m_state->sink = std::move(sink);
}

const QString& JournalReader::journalPath() const
{
    return m_state->journalPath;
}

const QString& JournalReader::recordPath() const
{
    return m_state->recordPath;
}

JournalReport JournalReader::report() const
{
    return m_state->report;
}

bool JournalReader::update(QString& errorText)
{
    State& s = *m_state;
    const QFileInfo info(s.journalPath);
    if (!info.exists()) {
        errorText = QStringLiteral("файл не найден");
        return false;
    }
    if (!info.isFile()) {
        errorText = QStringLiteral("это не обычный файл");
        return false;
    }
    QFile file(s.journalPath);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = file.errorString();
        return false;
    }
    const qint64 size = file.size();
    if (size > kMaxJournalBytes) {
        errorText = QStringLiteral("файл слишком велик для журнала: %1 (журнал класса занимает "
                                   "единицы мегабайт)")
                        .arg(sizeText(size));
        return false;
    }

    // The record first: a journal line read after it has its record line already, unless its
    // trainer was just between the two writes; the lines kept for replay cover that.
    QFile record(s.recordPath);
    const bool recordThere = QFileInfo(s.recordPath).isFile() && record.open(QIODevice::ReadOnly);
    if (!sameFile(file, s.offset, s.head) ||
        (recordThere && !sameFile(record, s.recordOffset, s.recordHead)))
        s.reset();
    QList<quint64> newKeys;
    s.hasRecord = false;
    if (recordThere && record.seek(s.recordOffset)) {
        s.hasRecord = true;
        while (true) {
            const QByteArray chunk = record.read(kChunkBytes);
            if (record.error() != QFileDevice::NoError) {
                s.hasRecord = false;
                break;
            }
            if (chunk.isEmpty())
                break;
            s.feedRecord(chunk, newKeys);
        }
    }
    s.replayIfClaimed(newKeys);

    if (!s.stopped && !file.seek(s.offset)) {
        errorText = file.errorString();
        return false;
    }
    while (!s.stopped) {
        const QByteArray chunk = file.read(kChunkBytes);
        if (file.error() != QFileDevice::NoError) {
            errorText = file.errorString();
            return false;
        }
        if (chunk.isEmpty())
            break;
        s.feedJournal(chunk);
        if (s.progress)
            s.progress(s.offset, size);
    }
    s.buildReport();
    return true;
}

JournalReport readJournal(const QByteArray& bytes, const QByteArray& record)
{
    JournalReader::State s;
    QList<quint64> keys;
    s.feedRecord(record, keys);
    if (!s.recordPending.isEmpty())
        s.feedRecord("\n", keys);
    s.hasRecord = !record.isEmpty();
    for (qsizetype from = 0; from < bytes.size(); from += kChunkBytes)
        s.feedJournal(QByteArrayView(bytes).sliced(
            from, std::min<qsizetype>(kChunkBytes, bytes.size() - from)));
    s.buildReport();
    return s.report;
}

bool readJournalFile(const QString& path, JournalReport& report, QString& errorText)
{
    JournalReader reader(path);
    if (!reader.update(errorText))
        return false;
    report = reader.report();
    return true;
}
