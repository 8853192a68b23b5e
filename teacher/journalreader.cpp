#include "teacher/journalreader.h"

#include "app/journal.h"
#include "app/windows1251.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>

namespace {

const QString kTimeMark = QStringLiteral(" //");

// How many of the newest runs a line may still belong to: more than the computers of a lab that
// can be writing at once, and it keeps a long journal full of stray lines quick to read.
constexpr qsizetype kRunsInReach = 64;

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
    QString time;
};

std::optional<Event> classify(const QString& message)
{
    Event event;
    if (message == kJournalStars) {
        event.kind = Kind::Stars;
        return event;
    }
    if (message == kJournalStarted) {
        event.kind = Kind::Started;
        return event;
    }
    if (message.startsWith(kJournalSurnamePrefix)) {
        event.kind = Kind::Surname;
        event.surname = message.mid(kJournalSurnamePrefix.size());
        return event;
    }
    if (message == kJournalSeparator) {
        event.kind = Kind::Separator;
        return event;
    }
    if (message == kJournalNotDone) {
        event.kind = Kind::NotDone;
        return event;
    }
    if (message.startsWith(kJournalLevelPrefix)) {
        const QString word = message.mid(kJournalLevelPrefix.size());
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
    const auto number = [&message](const QString& prefix, int low, int high) -> std::optional<int> {
        if (!message.startsWith(prefix))
            return std::nullopt;
        const QString digits = message.mid(prefix.size());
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

// The long time text of any regional setting: hours, minutes and seconds joined by one
// separator, with a morning or afternoon marker before or after.
bool isTimeText(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(?:[^\d\s]+ )?\d{1,2}[^\d\s]\d{2}[^\d\s]\d{2}(?: [^\d\s]+)?$)"));
    return pattern.match(text).hasMatch();
}

// What is left of a time text cut short.
bool isTimePrefix(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(?:[^\d\s]+ ?)?[\d:.]*$)"));
    return pattern.match(text).hasMatch();
}

// The message and time of one line. A line may lack its time text (the time part then belongs
// to the message, as with a surname that holds " //"); a line cut short may hold part of one.
std::optional<Event> parseLine(const QString& line, bool cutShort)
{
    const qsizetype mark = line.lastIndexOf(kTimeMark);
    if (mark >= 0) {
        const QString time = line.mid(mark + kTimeMark.size());
        if (isTimeText(time) || (cutShort && isTimePrefix(time))) {
            if (std::optional<Event> event = classify(line.left(mark))) {
                event->time = time;
                return event;
            }
        }
    }
    return classify(line);
}

// parseLine, except that a surname holding the header's stars is taken for a surname line cut
// short and followed by the next run's header.
std::optional<Event> readLine(const QString& line, bool cutShort)
{
    std::optional<Event> event = parseLine(line, cutShort);
    if (event && event->kind == Kind::Surname && event->surname.contains(kJournalStars))
        return std::nullopt;
    return event;
}

QString decodeJournal(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Windows-1251 Cyrillic is practically never valid UTF-8, so valid UTF-8 with non-ASCII
    // bytes is a journal that a text editor has saved again.
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return decodeWindows1251(bytes);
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
Fit fitOf(const Building& run, Kind kind)
{
    const RunState s = run.state;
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
        if (s == RunState::AwaitExerciseEnd && !run.record.exercises.isEmpty() &&
            run.record.exercises.last().outcome == Outcome::NotDone)
            return Fit::Fallback;
        return s == RunState::AwaitVariant ? Fit::Fallback : Fit::No;
    }
    return Fit::No;
}

class Assembler final
{
public:
    explicit Assembler(JournalReport& report) : m_report(report) {}

    void take(const Event& event, int line, const QString& text)
    {
        if (event.kind == Kind::Stars) {
            startRun(line, event.time);
            return;
        }
        int index = chooseRun(event.kind);
        if (index < 0 && (event.kind == Kind::Started || event.kind == Kind::Surname)) {
            // A header whose first lines are missing still begins a run.
            startRun(line, event.time);
            m_runs.last().state = RunState::AwaitStarted;
            index = static_cast<int>(m_runs.size()) - 1;
        }
        if (index < 0) {
            m_report.notes.append({JournalNote::Kind::OutOfPlace, line, text});
            m_previous = -1;
            return;
        }
        if (index != static_cast<int>(m_runs.size()) - 1) {
            for (qsizetype i = index; i < m_runs.size(); ++i)
                m_runs[i].record.interleaved = true;
        }
        apply(m_runs[index], event, line);
        m_previous = index;
    }

    void finish()
    {
        for (Building& run : m_runs)
            m_report.runs.append(std::move(run.record));
    }

private:
    void startRun(int line, const QString& time)
    {
        Building run;
        run.record.line = line;
        run.record.time = time;
        m_runs.append(std::move(run));
        m_previous = static_cast<int>(m_runs.size()) - 1;
    }

    // Lines that continue what one action writes go first to the run that took the line before;
    // the first line of an action goes to the newest run that can take it.
    int chooseRun(Kind kind) const
    {
        const bool continues = kind == Kind::Started || kind == Kind::Surname ||
                               kind == Kind::Separator || kind == Kind::VariantLine;
        for (const Fit wanted : {Fit::Strict, Fit::Rare, Fit::Fallback}) {
            if (continues && m_previous >= 0 && fitOf(m_runs[m_previous], kind) == wanted)
                return m_previous;
            const qsizetype oldest = std::max<qsizetype>(0, m_runs.size() - kRunsInReach);
            for (qsizetype i = m_runs.size() - 1; i >= oldest; --i) {
                if (fitOf(m_runs[i], kind) == wanted)
                    return static_cast<int>(i);
            }
        }
        return -1;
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

    JournalReport& m_report;
    QList<Building> m_runs;
    int m_previous = -1;
};

// Where a line that is not a journal line as a whole holds the start of one after other text:
// the earliest such start whose rest reads as a journal line, or -1.
qsizetype joinPoint(const QString& line, bool cutShort)
{
    qsizetype best = -1;
    for (const QString* start : kJournalLineStarts) {
        for (qsizetype at = line.indexOf(*start, 1); at > 0 && (best < 0 || at < best);
             at = line.indexOf(*start, at + 1)) {
            if (readLine(line.mid(at), cutShort)) {
                best = at;
                break;
            }
        }
    }
    return best;
}

} // namespace

QString levelName(Level level)
{
    switch (level) {
    case Level::Easy:
        return QStringLiteral("Легкий");
    case Level::Medium:
        return QStringLiteral("Средний");
    case Level::Hard:
        break;
    }
    return QStringLiteral("Сложный");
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
    }
    return {};
}

JournalReport readJournal(const QByteArray& bytes)
{
    JournalReport report;
    const QString text = decodeJournal(bytes);
    QStringList lines = text.split(QLatin1Char('\n'));
    // A file that ends with a line end leaves an empty piece after it; anything else there is a
    // last line cut short.
    const bool lastCutShort = !lines.last().isEmpty();
    if (!lastCutShort)
        lines.removeLast();
    report.lineCount = static_cast<int>(lines.size());

    Assembler assembler(report);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int number = static_cast<int>(i) + 1;
        const bool cutShort = lastCutShort && i == lines.size() - 1;
        if (cutShort)
            report.notes.append({JournalNote::Kind::Torn, number, line});
        if (line.trimmed().isEmpty())
            continue;

        if (const std::optional<Event> event = readLine(line, cutShort)) {
            assembler.take(*event, number, line);
            continue;
        }
        // A line cut short, continued by the next line written.
        const qsizetype at = joinPoint(line, cutShort);
        if (at < 0) {
            // The last line cut short has its note already.
            if (!cutShort)
                report.notes.append({JournalNote::Kind::Unknown, number, line});
            continue;
        }
        report.notes.append({JournalNote::Kind::Joined, number, line});
        const QString head = line.left(at);
        if (const std::optional<Event> event = readLine(head, true))
            assembler.take(*event, number, head);
        else
            report.notes.append({JournalNote::Kind::Unknown, number, head});
        assembler.take(*readLine(line.mid(at), cutShort), number, line.mid(at));
    }
    assembler.finish();
    return report;
}

bool readJournalFile(const QString& path, JournalReport& report, QString& errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        errorText = file.errorString();
        return false;
    }
    report = readJournal(bytes);
    return true;
}
