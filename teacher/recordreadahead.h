#pragma once

#include "teacher/recordmatch.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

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

// The run record's bytes cut into lines as they are read, and the lines read on other threads
// while the matcher takes the ones before them: reading a record line costs more than all the
// matching, and no line's reading depends on another's. The lines come back in the file's order.
class RecordReadAhead final
{
public:
    // The lines of one chunk of the record.
    struct Batch
    {
        QByteArray bytes;   // the chunk as read
        QByteArray carried; // its first line, begun in the chunks before
        // Each line in the order of the file: a line longer than any record line is skipped
        // unread (lines[i].line is then empty and skipped[i] set).
        std::vector<ParsedRecordLine> lines;
        std::vector<bool> skipped;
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
    // Chunks pushed and not taken.
    qsizetype queued() const { return static_cast<qsizetype>(m_jobs.size()); }
    // How many chunks to keep queued for the threads to be busy.
    qsizetype depth() const { return qsizetype(m_threadCount) + 1; }
    // The oldest chunk queued with its lines read: read here when no thread has begun it.
    Batch pop();
    // Seal checks to be made on the threads, after those handed over before.
    void check(std::vector<SealCheck> checks, const QByteArray& key);
    // Every check handed over, made, in their order: made here where no thread has begun them.
    std::vector<SealCheck> checked();
    // Chunks' checks handed over and not taken back: each holds its chunk's bytes.
    qsizetype checksQueued() const { return static_cast<qsizetype>(m_checkJobs.size()); }

    // A line begun and not ended yet.
    bool hasPending() const { return !m_pending.isEmpty(); }
    // Forgets everything queued and pending, as for a file read anew.
    void clear();

private:
    struct Job
    {
        Batch batch;
        // Where each line of the chunk is: from and size in bytes; from -1 for the carried line,
        // size -1 for a skipped one.
        std::vector<std::pair<qsizetype, qsizetype>> pieces;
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
        QByteArray key;
        Job::State state = Job::State::Waiting;
    };

    static void read(Job& job);
    static void read(CheckJob& job);
    void work();
    void start();

    QByteArray m_pending;    // the start of a line whose end has not been read
    bool m_skipping = false; // in a line longer than any record line: read to its end

    std::deque<std::shared_ptr<Job>> m_jobs;
    std::deque<std::shared_ptr<CheckJob>> m_checkJobs;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_jobDone;
    bool m_stop = false;
    int m_threadCount = 0;
    std::vector<std::thread> m_threads;
};

} // namespace reading
