#include "teacher/journalreader.h"

#include "journal/journal.h"
#include "journal/linegrammar.h"
#include "journal/runlog.h"
#include "teacher/linesplitter.h"
#include "teacher/recordmatch.h"
#include "teacher/runassembly.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace reading;

namespace {

// How far before the record's first surname line its sign-in's first lines may stand: the
// header's two lines before it, and the lines of the other computers that signed in with it.
constexpr int kHeaderReach = 256;

constexpr qint64 kChunkBytes = qint64(1) << 20;
// Lines kept to be read again when the run record names their run only after they were read.
constexpr qsizetype kReplayLines = 4096;
constexpr qsizetype kReplayChars = qsizetype(16) << 20;

} // namespace

// Everything a reader holds between two updates.
struct JournalReader::State
{
    QString journalPath;
    QString recordPath;
    std::function<void(qint64, qint64)> progress;
    std::function<void(RunRecord&&)> sink;
    RecordKey key;

    // The journal as read so far.
    qint64 offset = 0;
    QByteArray head; // its first bytes, to see that the file was not replaced
    LineSplitter lines;

    // The run record as read so far.
    qint64 recordOffset = 0;
    QByteArray recordHead;
    QByteArray recordPending;
    bool recordSkipping = false; // in a line longer than any record line: read to its end
    RecordMatcher matcher;
    TimeTexts times;
    // How far the record is read ahead of the journal, in record lines: more than the lines of a
    // lesson's trainers between a journal line and its record line, far fewer than a term.
    int recordReach = 1 << 15;
    QList<RunRecord> recordFinal;   // the record's final runs, when there is no sink
    std::function<void()> pullMore; // reads on in the record, while the journal is read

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
        int creditedLine = 0;
    };
    Assembler assembler;
    // Lines before the record's first sign-in were written before there was a record: the
    // journal of a year before the upgrade holds lines that read exactly like the record's (a
    // separator at 9:41:02 on another day), and none of them may take a record line's place.
    bool recordBegun = false;
    int creditedLine = 0;  // the last line given to a record run that lost its own
    QList<RunRecord> runs; // final runs, when there is no sink
    QList<JournalNote> notes;
    qsizetype noteCount = 0;
    int lineCount = 0;
    int journalLines = 0;
    int firstJournalLine = 0; // the first line that reads as a trainer's
    bool hasRecord = false;

    struct Replay
    {
        QString text;
        int number = 0;
        bool tooLong = false;
        UsedClaims used; // claims this line took
    };
    std::optional<Built> mark;
    QList<Replay> replay;
    qsizetype replayChars = 0;

    JournalReport report;

    void reset()
    {
        State fresh;
        fresh.journalPath = journalPath;
        fresh.recordPath = recordPath;
        fresh.progress = std::move(progress);
        fresh.sink = std::move(sink);
        fresh.key = key;
        fresh.recordReach = recordReach;
        *this = std::move(fresh);
        matcher.setKey(key);
    }

    Built built() const
    {
        return {assembler, runs.size(),  notes.size(), noteCount,
                lineCount, journalLines, recordBegun,  creditedLine};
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
        creditedLine = b.creditedLine;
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

    void assemble(Event event, int number, QStringView text)
    {
        // Only the times that runs keep: a run's sign-in, an exercise's start and end.
        if (event.kind != Kind::Separator && event.kind != Kind::VariantLine)
            event.time = times.share(event.timeText, !sink);
        const Assembler::Finished finished = [this](RunRecord&& run) { finishRun(std::move(run)); };
        if (std::optional<JournalNote> note = assembler.take(event, number, text, finished))
            addNote(std::move(*note));
    }

    // An outcome line, and the separator after it, that the record lost: its run's, when a run
    // of the record has its exercise open; true when taken.
    bool creditToRecord(const Event& event, int number, bool cutShort)
    {
        if (cutShort || !recordBegun)
            return false;
        if (event.kind == Kind::Separator && creditedLine == number - 1) {
            creditedLine = number;
            return true;
        }
        if (event.kind != Kind::GradeLine && event.kind != Kind::NotDone)
            return false;
        const int grade = event.kind == Kind::GradeLine ? event.number : 0;
        if (!matcher.creditLost(number, grade, times.share(event.timeText, true)))
            return false;
        creditedLine = number;
        return true;
    }

    bool takeClaimed(const QString& line, int number, quint64 key, UsedClaims* used)
    {
        if (!recordBegun && matcher.beginsRecord(key, line)) {
            recordBegun = true;
            // The stars and "Программа запущена." of this sign-in, and of those signing in
            // with it, came before its surname line and began runs of the journal's own: the
            // record has those runs.
            for (const auto& [headerKey, headerLine] :
                 assembler.dropHeadersSince(number - kHeaderReach)) {
                if (const std::optional<Claim> header = matcher.take(headerKey, used))
                    matcher.place(*header, headerLine, {});
            }
        }
        if (!recordBegun)
            return false;
        const std::optional<Claim> claim = matcher.take(key, used);
        if (!claim)
            return false;
        matcher.place(*claim, number, line);
        return true;
    }

    void countJournalLine(int number)
    {
        if (journalLines++ == 0)
            firstJournalLine = number;
    }

    // A line cut short and continued by the next one written, or a line of no trainer's.
    void takeJoined(const QString& line, int number, bool cutShort)
    {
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
        countJournalLine(number);
        addNote({JournalNote::Kind::Joined, number, noteText(line)});
        if (headEvent)
            assemble(*headEvent, number, head);
        else
            addNote({JournalNote::Kind::Unknown, number, noteText(head)});
        const QStringView rest = QStringView(line).mid(at);
        assemble(*readLine(rest, cutShort), number, rest);
    }

    // One whole line of the journal, its line end taken off.
    void takeLine(QString line, bool tooLong, bool cutShort, UsedClaims* used)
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
        const quint64 key = matcher.hasClaims() ? lineKey(line) : 0;
        if (key != 0 && takeClaimed(line, number, key, used)) {
            countJournalLine(number);
            return;
        }
        if (std::optional<Event> event = readLine(line, cutShort)) {
            countJournalLine(number);
            if (creditToRecord(*event, number, cutShort))
                return;
            event->key = key;
            assemble(*event, number, line);
            return;
        }
        takeJoined(line, number, cutShort);
    }

    // A line read now, kept to be read again if the record names its run later.
    void readNewLine(QString line, bool tooLong)
    {
        if (pullMore && recordBehind())
            pullMore();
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
                matcher.giveBack(replay[i].used[u].first, replay[i].used[u].second);
        }
        restore(*mark);
        for (Replay& entry : replay) {
            entry.used.clear();
            takeLine(entry.text, entry.tooLong, false, &entry.used);
        }
    }

    void takeRecordLine(QByteArrayView line, QList<quint64>& newKeys)
    {
        matcher.takeLine(line, newKeys, times);
    }

    void feedRecord(QByteArrayView chunk, QList<quint64>& newKeys);
    void feedJournal(QByteArrayView bytes);
    // The record is read on while it is less than its reach ahead of the last line the journal
    // matched, and while it holds few open claims: a record whose first part belongs to an
    // earlier journal is read through until this journal's runs come.
    bool recordBehind() const
    {
        return matcher.linesAhead() < recordReach || matcher.openClaims() < 4 * qint64(recordReach);
    }
    void takeRuns(JournalReport& into);
    void settle();
    void pullRecord(QFile& record, bool all, bool& done, QList<quint64>& newKeys);
    void buildReport();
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

// No record line the trainer writes comes near this; a longer one is skipped as it is read,
// never held: the record is a file any pupil can append to.
constexpr qsizetype kMaxRecordLineBytes = qsizetype(1) << 20;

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
        const QByteArrayView piece = chunk.sliced(from, end - from);
        if (recordSkipping || recordPending.size() + piece.size() > kMaxRecordLineBytes) {
            matcher.skipLine();
        } else if (recordPending.isEmpty()) {
            takeRecordLine(piece, newKeys);
        } else {
            recordPending += piece;
            takeRecordLine(recordPending, newKeys);
        }
        recordPending.clear();
        recordSkipping = false;
        from = end + 1;
    }
    const QByteArrayView rest = chunk.sliced(from);
    if (recordSkipping || recordPending.size() + rest.size() > kMaxRecordLineBytes) {
        recordPending.clear();
        recordSkipping = true;
    } else {
        recordPending += rest;
    }
}

void JournalReader::State::feedJournal(QByteArrayView bytes)
{
    if (head.size() < 64)
        head += bytes.first(std::min<qsizetype>(bytes.size(), 64 - head.size()));
    offset += bytes.size();
    lines.feed(bytes,
               [this](QString&& line, bool tooLong) { readNewLine(std::move(line), tooLong); });
}

// The record's runs that the journal holds, judged now that both files are read.
void JournalReader::State::takeRuns(JournalReport& into)
{
    if (!sink) {
        for (const RunRecord& run : recordFinal)
            into.runs.append(run);
    }
    into.recordRunsMissing =
        matcher.missingRuns() + matcher.current([this, &into](RunRecord&& run) {
            if (sink)
                sink(std::move(run));
            else
                into.runs.append(std::move(run));
        });
}

void JournalReader::State::pullRecord(QFile& record, bool all, bool& done, QList<quint64>& newKeys)
{
    // A quarter of a chunk at a time: the journal's next chunk needs about that much.
    while (!done && (all || recordBehind())) {
        const QByteArray chunk = record.read(kChunkBytes / 4);
        if (record.error() != QFileDevice::NoError) {
            hasRecord = false;
            done = true;
        } else if (chunk.isEmpty()) {
            done = true;
        } else {
            feedRecord(chunk, newKeys);
        }
    }
}

void JournalReader::State::settle()
{
    matcher.settle(recordReach, [this](RunRecord&& run) {
        if (sink)
            sink(std::move(run));
        else
            recordFinal.append(std::move(run));
    });
}

void JournalReader::State::buildReport()
{
    // The last line as it stands now, cut short or still being written, goes into the report
    // only: it is read for good once it is whole.
    const Built before = built();
    UsedClaims used;
    if (lines.hasPending())
        takeLine(lines.pendingLine(), lines.pendingTooLong(), !lines.pendingTooLong(), &used);
    report = JournalReport();
    report.lineCount = lineCount;
    report.journalLines = journalLines;
    // A file of which no line reads as a trainer's, a whole line longer than any journal's
    // included, is not a journal.
    report.notJournal = journalLines == 0 && (lineCount > 0 || lines.pendingTooLong());
    report.hasRecord = hasRecord;
    report.recordLines = matcher.lineCount();
    report.recordBadLines = matcher.badLines();
    if (sink) {
        assembler.finish([this](RunRecord&& run) { sink(std::move(run)); });
    } else {
        // Copied run by run into a list of the report's own: shared, the reader's list would be
        // copied whole at the next run it finishes, the report's copy held meanwhile.
        report.runs.reserve(runs.size() + assembler.runs().size() + recordFinal.size() +
                            qsizetype(matcher.openClaims() > 0 ? 64 : 0));
        for (const RunRecord& run : runs)
            report.runs.append(run);
        for (const Building& run : assembler.runs())
            report.runs.append(run.record);
    }
    // The rebuilt runs stand in line order already, the record's nearly so: the window asks
    // for this after every line a pupil writes, so the two are merged rather than sorted anew.
    const auto byLine = [](const RunRecord& a, const RunRecord& b) { return a.line < b.line; };
    const qsizetype rebuilt = report.runs.size();
    takeRuns(report);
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
            matcher.giveBack(used[u].first, used[u].second);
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
    m_state->key = readRecordKey(recordKeyPath());
    m_state->reset();
}

JournalReader::~JournalReader() = default;

void JournalReader::setProgress(std::function<void(qint64, qint64)> progress)
{
    m_state->progress = std::move(progress);
}

void JournalReader::setRecordKey(std::optional<QByteArray> key)
{
    m_state->key = std::move(key);
    m_state->matcher.setKey(m_state->key);
}

void JournalReader::setRecordReach(int lines)
{
    m_state->recordReach = lines;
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

    // The record a little ahead of the journal: a journal line read after its record line has its
    // claim already, unless its trainer was just between the two writes; the lines kept for
    // replay cover that.
    QFile record(s.recordPath);
    const bool recordThere = QFileInfo(s.recordPath).isFile() && record.open(QIODevice::ReadOnly);
    if (!sameFile(file, s.offset, s.head) ||
        (recordThere && !sameFile(record, s.recordOffset, s.recordHead)))
        s.reset();
    QList<quint64> newKeys;
    s.hasRecord = recordThere && record.seek(s.recordOffset);
    bool recordDone = !s.hasRecord;
    s.pullRecord(record, false, recordDone, newKeys);
    s.replayIfClaimed(newKeys);
    newKeys.clear();

    // Read on ahead of the journal, the claims come before the lines they claim: none of them
    // calls for a line to be read again.
    QList<quint64> aheadKeys;
    s.pullMore = [&] {
        s.pullRecord(record, false, recordDone, aheadKeys);
        aheadKeys.clear();
    };
    const auto stopPulling = qScopeGuard([&s] { s.pullMore = {}; });
    if (!file.seek(s.offset)) {
        errorText = file.errorString();
        return false;
    }
    while (true) {
        const QByteArray chunk = file.read(kChunkBytes);
        if (file.error() != QFileDevice::NoError) {
            errorText = file.errorString();
            return false;
        }
        if (chunk.isEmpty())
            break;
        s.feedJournal(chunk);
        s.settle();
        if (s.progress)
            s.progress(s.offset, size);
    }
    // The rest of the record: claims on lines still to be written, or just read.
    s.pullMore = {};
    s.pullRecord(record, true, recordDone, newKeys);
    s.replayIfClaimed(newKeys);
    s.buildReport();
    return true;
}

JournalReport readJournal(const QByteArray& bytes, const QByteArray& record)
{
    JournalReader::State s;
    s.reset();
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
