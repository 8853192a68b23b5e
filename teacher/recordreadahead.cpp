#include "teacher/recordreadahead.h"

#include <QThread>

#include <algorithm>

namespace reading {

RecordReadAhead::RecordReadAhead(int threads) : m_threadCount(std::max(threads, 0))
{
}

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

int RecordReadAhead::threadsHere()
{
    // Past three, the taking thread is the one that waits: it matches at about the speed that
    // three threads read, and each thread holds chunks of its own.
    return std::clamp(QThread::idealThreadCount() - 1, 0, 3);
}

void RecordReadAhead::start()
{
    m_threads.reserve(static_cast<size_t>(m_threadCount));
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this] { work(); });
}

void RecordReadAhead::push(QByteArray chunk)
{
    auto job = std::make_shared<Job>();
    const QByteArrayView bytes(chunk);
    qsizetype from = 0;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            break;
        const qsizetype size = end - from;
        if (m_skipping || m_pending.size() + size > kMaxRecordLineBytes) {
            job->pieces.emplace_back(from, -1);
        } else if (m_pending.isEmpty()) {
            job->pieces.emplace_back(from, size);
        } else {
            m_pending += bytes.sliced(from, size);
            job->batch.carried = std::exchange(m_pending, {});
            job->pieces.emplace_back(-1, job->batch.carried.size());
        }
        m_pending.clear();
        m_skipping = false;
        from = end + 1;
    }
    const QByteArrayView rest = bytes.sliced(from);
    if (m_skipping || m_pending.size() + rest.size() > kMaxRecordLineBytes) {
        m_pending.clear();
        m_skipping = true;
    } else {
        m_pending += rest;
    }
    job->batch.bytes = std::move(chunk);
    if (m_threadCount > 0 && m_threads.empty())
        start();
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_workToDo.notify_one();
}

void RecordReadAhead::read(Job& job)
{
    Batch& batch = job.batch;
    batch.lines.resize(job.pieces.size());
    batch.skipped.resize(job.pieces.size());
    for (size_t i = 0; i < job.pieces.size(); ++i) {
        const auto [from, size] = job.pieces[i];
        if (size < 0)
            batch.skipped[i] = true;
        else if (from < 0)
            batch.lines[i] = parseRecordLine(batch.carried);
        else
            batch.lines[i] = parseRecordLine(QByteArrayView(batch.bytes).sliced(from, size));
    }
}

void RecordReadAhead::work()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        const auto waiting = std::find_if(m_jobs.begin(), m_jobs.end(), [](const auto& job) {
            return job->state == Job::State::Waiting;
        });
        if (m_stop)
            return;
        if (waiting == m_jobs.end()) {
            m_workToDo.wait(lock);
            continue;
        }
        const std::shared_ptr<Job> job = *waiting;
        job->state = Job::State::Reading;
        lock.unlock();
        read(*job);
        lock.lock();
        job->state = Job::State::Done;
        m_jobDone.notify_all();
    }
}

RecordReadAhead::Batch RecordReadAhead::pop()
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = m_jobs.front();
    if (job->state == Job::State::Waiting) {
        job->state = Job::State::Reading;
        lock.unlock();
        read(*job);
        lock.lock();
    } else {
        m_jobDone.wait(lock, [&job] { return job->state == Job::State::Done; });
    }
    m_jobs.pop_front();
    return std::move(job->batch);
}

void RecordReadAhead::clear()
{
    while (!m_jobs.empty())
        (void)pop();
    m_pending.clear();
    m_skipping = false;
}

} // namespace reading
