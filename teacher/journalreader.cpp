#include "teacher/journalreader.h"

#include "journal/journal.h"
#include "journal/runlog.h"
#include "teacher/readerstate.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <optional>

using namespace reading;

namespace {

constexpr qint64 kChunkBytes = qint64(1) << 20;

} // namespace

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

void JournalReader::State::takeRecord(RecordReadAhead::Batch&& batch, QList<quint64>& newKeys)
{
    if (recordHead.size() < 64)
        recordHead += QByteArrayView(batch.bytes)
                          .first(std::min<qsizetype>(batch.bytes.size(), 64 - recordHead.size()));
    recordOffset += batch.bytes.size();
    // The claims' places a few lines ahead: each is a wait for memory otherwise.
    constexpr size_t kAhead = 4;
    for (size_t i = 0; i < std::min(kAhead, batch.lines.size()); ++i)
        matcher.prefetch(batch.lines[i]);
    // Without a replay (a summary's one pass), no key is wanted back.
    QList<quint64>* keys = sink ? nullptr : &newKeys;
    for (size_t i = 0; i < batch.lines.size(); ++i) {
        // The read lines themselves further on still: another thread wrote them.
        if (i + 2 * kAhead < batch.lines.size()) {
            const auto* line = reinterpret_cast<const char*>(&batch.lines[i + 2 * kAhead]);
            for (size_t at = 0; at < sizeof(ParsedRecordLine); at += 64)
                __builtin_prefetch(line + at);
        }
        if (i + kAhead < batch.lines.size())
            matcher.prefetch(batch.lines[i + kAhead]);
        if (i + kAhead / 2 < batch.lines.size())
            matcher.prefetchRun(batch.lines[i + kAhead / 2]);
        if (batch.skipped[i])
            matcher.skipLine();
        else
            matcher.takeLine(batch.lines[i],
                             i == 0 && !batch.carried.isEmpty() ? batch.carried : batch.bytes, keys,
                             times);
    }
    if (matcher.key())
        readAhead->check(matcher.takeSealChecks(), matcher.key());
    // The checks hold their chunks: a few chunks' worth at most.
    if (readAhead->checksQueued() > readAhead->depth())
        sealsChecked();
}

void JournalReader::State::sealsChecked()
{
    matcher.sealsChecked(readAhead->checked());
}

void JournalReader::State::feedRecord(const QByteArray& bytes, QList<quint64>& newKeys)
{
    for (qsizetype from = 0; from < bytes.size(); from += kChunkBytes / 4) {
        readAhead->push(
            bytes.sliced(from, std::min<qsizetype>(kChunkBytes / 4, bytes.size() - from)));
        if (readAhead->queued() >= readAhead->depth())
            takeRecord(readAhead->pop(), newKeys);
    }
    while (readAhead->queued() > 0)
        takeRecord(readAhead->pop(), newKeys);
}

void JournalReader::State::feedJournal(QByteArrayView bytes)
{
    if (head.size() < 64)
        head += bytes.first(std::min<qsizetype>(bytes.size(), 64 - head.size()));
    offset += bytes.size();
    lines.feed(bytes, [this](const SplitLine& line, bool tooLong) { readNewLine(line, tooLong); });
}

// The record's runs that the journal holds, judged now that both files are read.
void JournalReader::State::takeRuns(JournalReport& into)
{
    sealsChecked();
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

void JournalReader::State::pullRecord(RecordInput& record, bool all, QList<quint64>& newKeys)
{
    // A quarter of a chunk at a time: the journal's next chunk needs about that much. The
    // chunks after it are read meanwhile, on the threads of the read-ahead.
    while (all || recordBehind()) {
        // Read on those threads too, in turn: the file is left to them until every chunk asked
        // for is taken.
        while (!record.end && readAhead->queued() < readAhead->depth())
            readAhead->pushRead(&record.file, kChunkBytes / 4);
        if (readAhead->queued() == 0) {
            if (record.failed)
                hasRecord = false;
            return;
        }
        RecordReadAhead::Batch batch = readAhead->pop();
        if (batch.failed)
            record.failed = true;
        if (batch.failed || batch.end)
            record.end = true;
        takeRecord(std::move(batch), newKeys);
    }
}

void JournalReader::State::settle()
{
    sealsChecked();
    matcher.settle(recordReach, [this](RunRecord&& run) {
        if (sink) {
            sink(std::move(run));
        } else {
            run.exercises.squeeze();
            recordFinal.append(std::move(run));
        }
    });
}

void JournalReader::State::buildReport()
{
    // The last line as it stands now, cut short or still being written, goes into the report
    // only: it is read for good once it is whole.
    const Built before = built();
    UsedClaims used;
    if (lines.hasPending())
        takeLine(SplitLine(lines.pendingLine()), lines.pendingTooLong(), !lines.pendingTooLong(),
                 &used);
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
    m_state->key = reading::recordKeyOf(readRecordKey(recordKeyPath()));
    m_state->reset();
}

JournalReader::~JournalReader() = default;

void JournalReader::setProgress(std::function<void(qint64, qint64)> progress)
{
    m_state->progress = std::move(progress);
}

void JournalReader::setRecordKey(std::optional<QByteArray> key)
{
    m_state->key = reading::recordKeyOf(key);
    m_state->matcher.setKey(m_state->key);
}

void JournalReader::setRecordReach(int lines)
{
    m_state->recordReach = lines;
}

void JournalReader::setRunSink(std::function<void(RunRecord&&)> sink)
{
    m_state->sink = std::move(sink);
    m_state->matcher.keepExerciseTimes(!m_state->sink);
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
    State::RecordInput input{record, !s.hasRecord};
    s.pullRecord(input, false, newKeys);
    s.replayIfClaimed(newKeys);
    newKeys.clear();

    // Read on ahead of the journal, the claims come before the lines they claim: none of them
    // calls for a line to be read again.
    QList<quint64> aheadKeys;
    s.pullMore = [&] {
        s.pullRecord(input, false, aheadKeys);
        aheadKeys.clear();
        return !input.end || s.readAhead->queued() > 0;
    };
    // Should the journal fail, what was read of the record is taken still: the next look goes
    // on after it.
    auto stopPulling = qScopeGuard([&s, &aheadKeys] {
        s.pullMore = {};
        while (s.readAhead->queued() > 0)
            s.takeRecord(s.readAhead->pop(), aheadKeys);
    });
    if (!file.seek(s.offset)) {
        errorText = file.errorString();
        return false;
    }
    // With a record, the journal's lines are looked up for its claims on the threads of the
    // read-ahead, a chunk ahead of the one being read.
    const auto doneWithLookUps = [&s] {
        if (s.lookedUp)
            s.readAhead->giveBack(std::move(*s.lookedUp));
        s.lookedUp.reset();
    };
    auto dropLookUps = qScopeGuard([&s, &doneWithLookUps] {
        doneWithLookUps();
        while (s.readAhead->lookUpsQueued() > 0)
            (void)s.readAhead->lookedUp();
    });
    const auto readChunk = [&file, &s, &errorText](QByteArray& chunk) {
        chunk = file.read(kChunkBytes);
        if (file.error() != QFileDevice::NoError) {
            errorText = file.errorString();
            return false;
        }
        if (s.hasRecord && !chunk.isEmpty())
            s.readAhead->lookUp(chunk);
        return true;
    };
    // Without one, a chunk at a time: the next is not read before its lines are wanted.
    const bool readAhead = s.hasRecord;
    QByteArray chunk;
    if (!readChunk(chunk))
        return false;
    while (!chunk.isEmpty()) {
        QByteArray next;
        if (readAhead && !readChunk(next))
            return false;
        if (s.readAhead->lookUpsQueued() > 0) {
            s.lookedUp = s.readAhead->lookedUp();
            s.nextLookedUp = 0;
        }
        s.feedJournal(chunk);
        doneWithLookUps();
        s.settle();
        if (s.progress)
            s.progress(s.offset, size);
        if (!readAhead && !readChunk(next))
            return false;
        chunk = std::move(next);
    }
    dropLookUps.dismiss();
    // The rest of the record: claims on lines still to be written, or just read.
    stopPulling.dismiss();
    s.pullMore = {};
    s.pullRecord(input, true, newKeys);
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
    if (s.readAhead->hasPending())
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
