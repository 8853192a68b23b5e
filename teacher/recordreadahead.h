#pragma once

#include "journal/linegrammar.h"
#include "journal/runlog.h"
#include "platform/hmacsha256.h"
#include "teacher/probedtable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QVarLengthArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace reading {

// No record line the trainer writes comes near this; a longer one is skipped as it is read,
// never held: the record is a file any pupil can append to.
inline constexpr qsizetype kMaxRecordLineBytes = qsizetype(1) << 20;

// One record line as read on its own, before a matcher takes it: what it needs of the line that
// no earlier line changes, so that lines can be read on other threads ahead of the matcher.
struct ParsedRecordLine
{
    QByteArrayView line; // its bytes, valid while they are; the seal is checked over them
    bool blank = false;
    std::optional<RunEventFacts> facts;   // nothing for a line that is not one of ours
    QVarLengthArray<quint64, 4> keys;     // the keys of the journal lines it says it wrote
    QVarLengthArray<QChar, 12> firstTime; // the time text of the first of them, as written
    int firstSecond = -1;                 // its second of the day (secondOfDay())
    RecordTime at;                        // the event's time
    std::optional<RunIdBits> runIdBits;   // its run's id where it is as the trainer writes ids
    bool gradeEarned = false;             // a check's grade is the one its answers earn
    // Where the line's MAC member begins, -1 when it has none as the trainer writes it: told
    // here, where the line's bytes are read anyway.
    qsizetype macAt = -1;
    // A check's or close's answers as written, when they are short and hold no escape: looked
    // up from here, the line's own bytes are not looked at again. Empty otherwise, which the
    // answers' size as written tells apart.
    QVarLengthArray<char, 32> answers;
};

ParsedRecordLine parseRecordLine(QByteArrayView line);

// One link of a run's seal to be checked, once the line before it in its run is known: the
// check costs more than reading the line, so it is made on the read-ahead's threads too.
struct SealCheck
{
    int run = 0;          // the matcher's run
    int line = 0;         // the record line
    QByteArray previous;  // the run's previous line's MAC as written, hex
    QByteArray bytes;     // what holds the line
    qsizetype from = 0;   // where the line begins in bytes
    qsizetype sealed = 0; // the length of what its MAC seals
    bool holds = false;   // the result: its MAC is the one the key gives
};

// Makes the check: whether the line's MAC is HMAC-SHA256(key, previous ‖ the line's sealed part).
void checkSeal(const HmacSha256& key, SealCheck& check);

// The run record read from its file, cut into lines and the lines read on other threads while
// the matcher takes the ones before them: reading a record line costs more than all the
// matching, and no line's reading depends on another's. Only the file's reading and the cutting
// take turns; the lines come back in the file's order. The same threads check the record's seals
// and look up the journal's lines for the record's claims ahead of the reader.
class RecordReadAhead final
{
public:
    // The lines of one chunk of the record.
    struct Batch
    {
        QByteArray bytes;   // the chunk as read
        QByteArray carried; // its first line when that was begun in the chunks before
        // Each line in the order of the file: a line longer than any record line is skipped
        // unread (lines[i].line is then empty and skipped[i] set).
        std::vector<ParsedRecordLine> lines;
        std::vector<bool> skipped;
        // Read from the file (pushRead()): it ended there, or could not be read.
        bool end = false;
        bool failed = false;
    };

    // threads: how many threads read besides the one that takes the lines; 0 reads every
    // line on the taking thread, as it is taken.
    explicit RecordReadAhead(int threads);
    ~RecordReadAhead();
    RecordReadAhead(const RecordReadAhead&) = delete;
    RecordReadAhead& operator=(const RecordReadAhead&) = delete;

    // The threads a reader uses on this machine.
    static int threadsHere();

    // Cuts chunk, after what came before it, into lines, to be read; the last line waits for its
    // end in the next chunk.
    void push(QByteArray chunk);
    // The same with the next size bytes of file, read on the threads too, in their turn: the file
    // is not to be touched otherwise until every chunk queued is taken.
    void pushRead(QFile* file, qint64 size);
    // Chunks pushed and not taken.
    qsizetype queued() const { return static_cast<qsizetype>(m_jobs.size()); }
    // How many chunks to keep queued for the threads to be busy.
    qsizetype depth() const { return qsizetype(m_threadCount) + 1; }
    // The oldest chunk queued with its lines read: read here when no thread has begun it.
    Batch pop();
    // Seal checks to be made on the threads, after those handed over before.
    void check(std::vector<SealCheck> checks, std::shared_ptr<const HmacSha256> key);
    // Every check handed over, made, in their order: made here where no thread has begun them.
    std::vector<SealCheck> checked();
    // Chunks' checks handed over and not taken back: each holds its chunk's bytes.
    qsizetype checksQueued() const { return static_cast<qsizetype>(m_checkJobs.size()); }

    // A chunk of the journal with its lines looked up for the record's claims (lookUpBytes()),
    // each line as cut at its LF without its CR: a line the journal's splitter cuts otherwise
    // (one begun in the chunk before, a UTF-16 one) is not found here and is looked up by the
    // reader itself.
    struct JournalLines
    {
        struct Line
        {
            qint32 from = 0;
            qint32 size = 0;
            quint64 key = 0;
            qint8 grade = 0;
            bool surname = false;
            bool looked = false; // lookUpBytes() gave a lookup
            std::optional<reading::LineLookup> lookup() const
            {
                if (!looked)
                    return std::nullopt;
                return reading::LineLookup{key, grade, surname};
            }
        };
        QByteArray bytes;
        std::vector<Line> lines;
        // The entry of a line of bytes that the splitter cut, looked for from `next` on, which
        // moves past it; nothing when it is not one of these.
        const Line* find(QByteArrayView line, size_t& next) const;
    };
    // Looks up the lines of a chunk of the journal of at most 2 GiB, after those handed over
    // before.
    void lookUp(QByteArray chunk);
    // The oldest chunk handed to lookUp(), looked up: here when no thread has begun it.
    JournalLines lookedUp();
    // Its list back, to be used again: lists made on one thread and let go on another are kept
    // by the allocator apart, and a reader's memory grew by three chunks' lists.
    void giveBack(JournalLines&& lines);
    qsizetype lookUpsQueued() const { return static_cast<qsizetype>(m_journalJobs.size()); }

    // A line begun and not ended yet.
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Forgets everything queued and pending, as for a file read anew.
    void clear();

private:
    struct Job
    {
        Batch batch;
        // Its first line: one of its own, the one begun before it (carried), or one that became
        // too long in the chunks before and is skipped to its end here.
        enum class Head
        {
            None,
            Carried,
            Skipped
        } head = Head::None;
        // Its whole lines of its own after that: from its line end's next byte on, or from its
        // start, to just after its last line end.
        qsizetype from = 0;
        qsizetype to = 0;
        QFile* file = nullptr; // where its bytes are still to be read from, size of them
        qint64 size = 0;
        quint64 turn = 0; // its place in the queue
        enum class State
        {
            Waiting,
            Reading,
            Done
        } state = State::Waiting;
    };

    struct CheckJob
    {
        std::vector<SealCheck> checks;
        std::shared_ptr<const HmacSha256> key;
        Job::State state = Job::State::Waiting;
    };

    struct JournalJob
    {
        JournalLines lines;
        Job::State state = Job::State::Waiting;
    };

    void read(Job& job);
    static void read(CheckJob& job);
    static void read(JournalJob& job);
    // Reads the job here, the lock held before and after, not during.
    template <typename J> void run(std::unique_lock<std::mutex>& lock, J& job);
    // Waits for a job begun, or reads it here.
    template <typename J>
    void finish(std::unique_lock<std::mutex>& lock, const std::shared_ptr<J>& job);
    // The oldest job of the queue, made (here where no thread has begun it) and taken out.
    template <typename J> std::shared_ptr<J> takeOldest(std::deque<std::shared_ptr<J>>& jobs);
    void work();
    void enqueue(std::shared_ptr<Job> job);
    // Waits for the job's turn, then reads its chunk from its file where it has one and cuts it.
    void takeTurn(Job& job);
    void cut(Job& job);
    void start();

    // Touched only by the job whose turn it is.
    QByteArray m_pending;       // the start of a line whose end has not been read
    bool m_skipping = false;    // in a line longer than any record line: read to its end
    bool m_readStopped = false; // the file ended, or failed, in a turn taken
    quint64 m_turns = 0;        // the jobs queued so far
    quint64 m_turn = 0;         // the job whose turn it is
    std::condition_variable m_turnCame;

    std::deque<std::shared_ptr<Job>> m_jobs;
    std::deque<std::shared_ptr<CheckJob>> m_checkJobs;
    std::deque<std::shared_ptr<JournalJob>> m_journalJobs;
    std::vector<std::vector<JournalLines::Line>> m_spareLines;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_jobDone;
    bool m_stop = false;
    int m_threadCount = 0;
    std::vector<std::thread> m_threads;
};

} // namespace reading
