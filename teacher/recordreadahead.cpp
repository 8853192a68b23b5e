/*
 * Parses chunks of the run record, looks up journal lines and checks seals on worker threads,
 * handing results back in the order the work was queued. Each kind of work has its own queue under
 * one mutex, and the taking thread does the oldest job itself if no worker has begun it, so it
 * also works with no threads. Record chunks take turns to be read and cut, since a line may run
 * over into the next chunk; parsing then runs in parallel. Parsed lines point into their batch's
 * bytes, so the batch must outlive them.
 */
#include "teacher/recordreadahead.h"

#include "journal/answerkeys.h"
#include "journal/linegrammar.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <array>

namespace reading {

namespace {

// Whether a check's grade is the one its answers earn against the variant's key.
bool gradeEarned(const RunEventFacts& event)
{
    // The keys, made once: a record holds millions of checks. Read, never copied, on every
    // thread that reads lines.
    static const auto keys = [] {
        std::array<QList<QStringList>, kLevelCount> all;
        for (Level level : kLevels) {
            QList<QStringList>& variants = all[levelIndex(level)];
            variants.append(QStringList()); // variants count from 1
            // The list's size is the next variant's number: with the placeholder alone it asks for
            // variant 1. The first variant without a key ends the level.
            while (const std::optional<QStringList> key =
                       FindAnswerKey(level, static_cast<int>(variants.size())))
                variants.append(*key);
        }
        return all;
    }();
    const QList<QStringList>& variants = keys[levelIndex(event.level)];
    // Variant 0 is the placeholder, not a key, so it earns nothing.
    if (event.variant < 1 || event.variant >= variants.size())
        return false;
    const QStringList& key = variants.at(event.variant);
    // The answers as written where they are ASCII, as the trainer writes them.
    const QByteArrayView raw = event.answers.raw;
    // In ASCII one byte is one character, so the raw bytes can be measured and compared without
    // making a QString for each check.
    const bool ascii = !event.answers.escaped &&
                       std::all_of(raw.begin(), raw.end(), [](char c) { return uchar(c) < 0x80; });
    const QString text = ascii ? QString() : event.answers.text();
    const qsizetype size = ascii ? raw.size() : text.size();
    if (key.isEmpty() || key.size() != size)
        return false;
    int right = 0;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar answer = ascii ? QChar(QLatin1Char(raw[i])) : text.at(i);
        // A key cell that is not exactly one character never counts as right, whatever was
        // answered.
        if (key.at(i).size() == 1 && key.at(i).at(0) == answer)
            ++right;
    }
    return GradeFor(event.level, right) == event.grade;
}

bool isLowerHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Where the mac member begins, or -1 for a line without a well-formed seal. The place is counted
// back from the end: the member's opening text, the hex digits, then the closing quote and brace.
// Testing at > 0 first keeps sliced() within a short line.
qsizetype macAtOf(QByteArrayView line)
{
    const qsizetype at = line.size() - kRecordMacMember.size() - kRecordMacHexLength - 2;
    const bool sealed = at > 0 && line.endsWith("\"}") &&
                        line.sliced(at, kRecordMacMember.size()) == kRecordMacMember &&
                        isLowerHex(line.sliced(at + kRecordMacMember.size(), kRecordMacHexLength));
    return sealed ? at : -1;
}

} // namespace

ParsedRecordLine parseRecordLine(QByteArrayView line)
{
    ParsedRecordLine parsed;
    parsed.line = line;
    if (line.trimmed().isEmpty()) {
        parsed.blank = true;
        return parsed;
    }
    // The journal lines' keys, and the first one's time text, as the line is read.
    parsed.facts = readRunEventFacts(line, [&parsed](QStringView text) {
        // The first journal line alone gives the event's time. Without a time mark, messageEnd()
        // reaches the end of the text and firstTime stays empty; the matcher then falls back on
        // the event's own date and time.
        if (parsed.keys.isEmpty()) {
            const qsizetype end = messageEnd(text, false);
            if (end < text.size()) {
                const QStringView time = text.mid(end + kTimeMark.size());
                parsed.firstTime.append(time.data(), time.size());
                parsed.firstSecond = secondOfDay(time);
            }
        }
        parsed.keys.append(lineKey(text));
    });
    if (parsed.facts) {
        parsed.at = readRecordTimeParts(parsed.facts->at);
        const FlatJson::Value& run = parsed.facts->run;
        if (!run.escaped)
            parsed.runIdBits = runIdBitsOf(run.raw.data(), run.raw.size());
        parsed.macAt = macAtOf(line);
        // Answers too long for the fixed room are not copied. The matcher sees that the sizes
        // differ and reads the raw bytes instead.
        const FlatJson::Value& answers = parsed.facts->answers;
        if (!answers.escaped && answers.raw.size() <= parsed.answers.capacity())
            parsed.answers.append(answers.raw.data(), answers.raw.size());
        parsed.gradeEarned =
            parsed.facts->kind == RunEventKind::Check && gradeEarned(*parsed.facts);
    }
    return parsed;
}

// The MAC covers the bytes before the mac member. With from 200 and sealed 150, bytes 200 to 349
// are hashed and the member begins at 350. The line must have passed macAtOf(), or the slice could
// run past the end.
void checkSeal(const HmacSha256& key, SealCheck& check)
{
    const QByteArrayView bytes(check.bytes);
    const QByteArrayView written =
        bytes.sliced(check.from + check.sealed + kRecordMacMember.size(), kRecordMacHexLength);
    check.holds = recordMac(key, check.previous, bytes.sliced(check.from, check.sealed)) == written;
}

RecordReadAhead::RecordReadAhead(int threads) : m_threadCount(std::max(threads, 0))
{
}

// The flag is set under the lock so that a worker about to wait cannot miss it. Workers finish the
// job in hand; jobs still waiting are dropped.
RecordReadAhead::~RecordReadAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_workToDo.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

// One core is left for the taking thread: 8 cores give 3 threads, 2 give 1, and 1 gives none.
int RecordReadAhead::threadsHere()
{
    // Past three, the taking thread is the one that waits: it matches at about the speed that
    // three threads read, and each thread holds chunks of its own.
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

// Called when the first work is queued. m_threads is looked at and filled without the lock, so
// work must be queued from one thread.
void RecordReadAhead::start()
{
    m_threads.reserve(static_cast<size_t>(m_threadCount));
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

void RecordReadAhead::push(QByteArray chunk)
{
    auto job = std::make_shared<Job>();
    job->batch.bytes = std::move(chunk);
    enqueue(std::move(job));
}

// The file is not owned and may be read on a worker, so it must stay open, and be left alone by
// the caller, until the job has been popped.
void RecordReadAhead::pushRead(QFile* file, qint64 size)
{
    auto job = std::make_shared<Job>();
    job->file = file;
    job->size = size;
    {
        // With nothing queued, no turn is taken: a new look at the file reads on.
        const std::lock_guard lock(m_mutex);
        if (m_jobs.empty())
            m_readStopped = false;
    }
    enqueue(std::move(job));
}

void RecordReadAhead::enqueue(std::shared_ptr<Job> job)
{
    if (m_threadCount > 0 && m_threads.empty())
        start();
    {
        const std::lock_guard lock(m_mutex);
        // The turn is numbered under the same lock that queues the job, so turns and queue order
        // agree. Jobs are begun from the front, so a job waiting for its turn waits only for jobs
        // already begun.
        job->turn = m_turns++;
        m_jobs.push_back(std::move(job));
    }
    m_workToDo.notify_one();
}

// Runs within the job's turn, which is what guards m_pending and m_skipping. For chunks "ab\ncd"
// and "ef\ngh", the first keeps "ab" as a whole line and leaves "cd" pending; the second carries
// "cdef" and leaves "gh". A last line without its line end stays pending, so that a later chunk
// can complete it.
void RecordReadAhead::cut(Job& job)
{
    // Only the chunk's first and last line ends are looked for here, for the lines begun before
    // it and going on after it: the whole lines between them are cut as they are read.
    const QByteArrayView bytes(job.batch.bytes);
    QByteArrayView rest = bytes;
    if (const qsizetype first = bytes.indexOf('\n'); first >= 0) {
        if (m_skipping || m_pending.size() + first > kMaxRecordLineBytes) {
            job.head = Job::Head::Skipped;
            job.from = first + 1;
        } else if (!m_pending.isEmpty()) {
            m_pending += bytes.first(first);
            job.batch.carried = std::exchange(m_pending, {});
            job.head = Job::Head::Carried;
            job.from = first + 1;
        }
        job.to = bytes.lastIndexOf('\n') + 1;
        m_pending.clear();
        m_skipping = false;
        rest = bytes.sliced(job.to);
    }
    // An unfinished line that grows too long is dropped at once, so memory stays bounded. Skipping
    // goes on through chunks without a line end, and the chunk that has it reports one skipped
    // line.
    if (m_skipping || m_pending.size() + rest.size() > kMaxRecordLineBytes) {
        m_pending.clear();
        m_skipping = true;
    } else {
        m_pending += rest;
    }
}

void RecordReadAhead::takeTurn(Job& job)
{
    // The chunks are read from the file and cut in the order they were queued, one at a time;
    // their lines are read on any thread, in any order.
    {
        std::unique_lock lock(m_mutex);
        m_turnCame.wait(lock, [this, &job] { return m_turn == job.turn; });
    }
    if (job.file && m_readStopped) {
        // A chunk asked for past the end, or past a failed read: not read, as none would be
        // after them when read one by one.
        job.batch.end = true;
    } else if (job.file) {
        job.batch.bytes = job.file->read(job.size);
        if (job.file->error() != QFileDevice::NoError)
            job.batch.failed = true;
        else if (job.batch.bytes.isEmpty())
            job.batch.end = true;
        // Guarded by the turn, not the mutex: the next job sees it once m_turn has moved on.
        m_readStopped = job.batch.failed || job.batch.end;
    }
    if (!job.batch.failed)
        cut(job);
    {
        const std::lock_guard lock(m_mutex);
        // The turn moves on after a failed read or the end too, or the later jobs would wait
        // forever. Every waiter is woken, since each waits for a different turn.
        ++m_turn;
    }
    m_turnCame.notify_all();
}

void RecordReadAhead::read(Job& job)
{
    takeTurn(job);
    Batch& batch = job.batch;
    const QByteArrayView bytes(batch.bytes);
    std::vector<qsizetype> ends;
    // job.to is just past a line end, so each search finds one. From 3 to 10 with line ends at 5
    // and 9, ends becomes 5, 9 and the loop stops at 10.
    for (qsizetype from = job.from; from < job.to; from = ends.back() + 1)
        ends.push_back(bytes.indexOf('\n', from));
    const size_t count = ends.size() + (job.head == Job::Head::None ? 0 : 1);
    batch.lines.resize(count);
    batch.skipped.resize(count);
    size_t i = 0;
    // The carried or skipped line began before this chunk, so it takes the first place and the
    // record's line order holds.
    if (job.head == Job::Head::Carried)
        batch.lines[i++] = parseRecordLine(batch.carried);
    else if (job.head == Job::Head::Skipped)
        batch.skipped[i++] = true;
    qsizetype from = job.from;
    for (const qsizetype end : ends) {
        if (end - from > kMaxRecordLineBytes)
            batch.skipped[i] = true;
        else
            batch.lines[i] = parseRecordLine(bytes.sliced(from, end - from));
        ++i;
        from = end + 1;
    }
}

// Each check carries the previous MAC as written, so links of one chain can be checked apart and
// in any order.
void RecordReadAhead::read(CheckJob& job)
{
    for (SealCheck& check : job.checks)
        checkSeal(*job.key, check);
}

void RecordReadAhead::read(JournalJob& job)
{
    JournalLines& lines = job.lines;
    const QByteArrayView bytes(lines.bytes);
    // Offsets are kept in 32 bits, so a chunk must stay below 2 GiB. Bytes after the last line end
    // get no entry.
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', from);
        if (lf < 0)
            break;
        QByteArrayView line = bytes.sliced(from, lf - from);
        if (line.endsWith('\r'))
            line.chop(1);
        JournalLines::Line& entry = lines.lines.emplace_back();
        entry.from = static_cast<qint32>(from);
        entry.size = static_cast<qint32>(line.size());
        // A line that gives no lookup still has its entry, with looked left unset, so find() can
        // tell it from a line it does not know.
        if (const std::optional<LineLookup> lookup = lookUpBytes(line)) {
            entry.key = lookup->key;
            entry.grade = static_cast<qint8>(lookup->grade);
            entry.surname = lookup->surname;
            entry.looked = true;
        }
        from = lf + 1;
    }
}

// Finds a line by its address in the chunk, so a copy of its bytes is not found. next only moves
// forward: with lines at 0, 10 and 25, asking for 25 leaves next at 3, and 10 is no longer found.
// Ask in order, starting from 0.
const RecordReadAhead::JournalLines::Line* RecordReadAhead::JournalLines::find(QByteArrayView line,
                                                                               size_t& next) const
{
    const auto at = reinterpret_cast<quintptr>(line.data());
    const auto begin = reinterpret_cast<quintptr>(bytes.constData());
    if (at < begin || at >= begin + quintptr(bytes.size()))
        return nullptr;
    const auto from = static_cast<qint32>(at - begin);
    while (next < lines.size() && lines[next].from < from)
        ++next;
    if (next == lines.size() || lines[next].from != from || lines[next].size != line.size())
        return nullptr;
    return &lines[next++];
}

namespace {

// The first job that no thread has begun.
template <typename Jobs> auto firstWaiting(Jobs& jobs)
{
    return std::find_if(jobs.begin(), jobs.end(), [](const auto& job) {
        return job->state == decltype(job->state)::Waiting;
    });
}

} // namespace

// Called with the lock held, and returns with it held. The state changes before the lock is let
// go, so no other thread takes the same job. The queue may change meanwhile, so the caller must
// hold a shared pointer to the job.
template <typename J> void RecordReadAhead::run(std::unique_lock<std::mutex>& lock, J& job)
{
    job.state = Job::State::Reading;
    lock.unlock();
    read(job);
    lock.lock();
    job.state = Job::State::Done;
    m_jobDone.notify_all();
}

template <typename J>
void RecordReadAhead::finish(std::unique_lock<std::mutex>& lock, const std::shared_ptr<J>& job)
{
    if (job->state == Job::State::Waiting)
        run(lock, *job);
    else
        m_jobDone.wait(lock, [&job] { return job->state == Job::State::Done; });
}

void RecordReadAhead::work()
{
    std::unique_lock lock(m_mutex);
    // The queues are looked through again under the lock before each wait, so work queued while
    // the thread was busy is found even though its notice woke nobody.
    while (!m_stop) {
        // Checks first: the next look at the runs waits for them.
        if (const auto checks = firstWaiting(m_checkJobs); checks != m_checkJobs.end())
            run(lock, *std::shared_ptr<CheckJob>(*checks));
        else if (const auto journal = firstWaiting(m_journalJobs); journal != m_journalJobs.end())
            run(lock, *std::shared_ptr<JournalJob>(*journal));
        else if (const auto lines = firstWaiting(m_jobs); lines != m_jobs.end())
            run(lock, *std::shared_ptr<Job>(*lines));
        else
            m_workToDo.wait(lock);
    }
}

// The key must not be null when there are checks; the matcher makes none without a key.
void RecordReadAhead::check(std::vector<SealCheck> checks, std::shared_ptr<const HmacSha256> key)
{
    if (checks.empty())
        return;
    auto job = std::make_shared<CheckJob>();
    job->checks = std::move(checks);
    job->key = std::move(key);
    if (m_threadCount > 0 && m_threads.empty())
        start();
    {
        const std::lock_guard lock(m_mutex);
        m_checkJobs.push_back(std::move(job));
    }
    m_workToDo.notify_one();
}

// Waits for all the checks queued and returns them in that order, as sealsChecked() expects.
std::vector<SealCheck> RecordReadAhead::checked()
{
    std::vector<SealCheck> all;
    std::unique_lock lock(m_mutex);
    while (!m_checkJobs.empty()) {
        const std::shared_ptr<CheckJob> job = m_checkJobs.front();
        finish(lock, job);
        m_checkJobs.pop_front();
        all.insert(all.end(), std::make_move_iterator(job->checks.begin()),
                   std::make_move_iterator(job->checks.end()));
    }
    return all;
}

void RecordReadAhead::lookUp(QByteArray chunk)
{
    auto job = std::make_shared<JournalJob>();
    job->lines.bytes = std::move(chunk);
    if (m_threadCount > 0 && m_threads.empty())
        start();
    {
        const std::lock_guard lock(m_mutex);
        if (!m_spareLines.empty()) {
            job->lines.lines = std::move(m_spareLines.back());
            m_spareLines.pop_back();
        }
        m_journalJobs.push_back(std::move(job));
    }
    m_workToDo.notify_one();
}

// The queue must not be empty. The job leaves it only when done, which is why pushRead() can take
// an empty queue to mean that no turn is under way.
template <typename J>
std::shared_ptr<J> RecordReadAhead::takeOldest(std::deque<std::shared_ptr<J>>& jobs)
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<J> job = jobs.front();
    finish(lock, job);
    jobs.pop_front();
    return job;
}

RecordReadAhead::JournalLines RecordReadAhead::lookedUp()
{
    return std::move(takeOldest(m_journalJobs)->lines);
}

void RecordReadAhead::giveBack(JournalLines&& lines)
{
    // Clearing keeps the vector's capacity, so lookUp() can fill it again without growing it anew.
    lines.lines.clear();
    const std::lock_guard lock(m_mutex);
    if (m_spareLines.size() < 2)
        m_spareLines.push_back(std::move(lines.lines));
}

RecordReadAhead::Batch RecordReadAhead::pop()
{
    return std::move(takeOldest(m_jobs)->batch);
}

// Jobs are finished rather than dropped: a turn never taken would leave m_turn behind and block
// the chunks queued later. Once the queues are empty no worker uses m_pending or m_skipping, so
// they are reset without the lock.
void RecordReadAhead::clear()
{
    while (!m_jobs.empty())
        (void)pop();
    (void)checked();
    while (!m_journalJobs.empty())
        (void)lookedUp();
    m_pending.clear();
    m_skipping = false;
}

} // namespace reading
