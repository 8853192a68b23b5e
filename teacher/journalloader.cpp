#include "teacher/journalloader.h"

#include "teacher/lessons.h"

#include <QFileInfo>
#include <QThread>

#include <utility>
#include <vector>

// The readers, touched only on the loader's thread.
struct JournalLoader::Worker
{
    std::vector<std::unique_ptr<JournalReader>> readers;
    quint64 generation = 0;
};

JournalLoader::JournalLoader(QObject* parent)
    : QObject(parent), m_thread(new QThread(this)), m_worker(std::make_shared<Worker>()),
      m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("journal reader"));
    m_context->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread->start();
}

JournalLoader::~JournalLoader()
{
    // A reading under way ends first; what it posts back is dropped with this object.
    m_thread->quit();
    m_thread->wait();
}

void JournalLoader::open(const QStringList& paths)
{
    m_paths = paths;
    ++m_generation;
    m_fresh = true;
    if (m_busy)
        m_again = true;
    else
        start();
}

void JournalLoader::update()
{
    if (m_paths.isEmpty())
        return;
    if (m_busy)
        m_again = true;
    else
        start();
}

void JournalLoader::start()
{
    m_busy = true;
    m_again = false;
    const quint64 generation = m_generation;
    const bool fresh = std::exchange(m_fresh, false);
    const QStringList paths = m_paths;
    std::shared_ptr<Worker> worker = m_worker;
    JournalLoader* self = this;
    QMetaObject::invokeMethod(m_context, [self, worker, paths, generation, fresh] {
        if (worker->generation != generation) {
            worker->readers.clear();
            for (const QString& path : paths)
                worker->readers.push_back(std::make_unique<JournalReader>(path));
            worker->generation = generation;
        }
        JournalLoad load;
        load.fresh = fresh;
        qint64 total = 0;
        for (const QString& path : paths)
            total += std::max<qint64>(0, QFileInfo(path).size());
        qint64 before = 0; // bytes of the journals already read in this reading
        QList<JournalReport> reports;
        for (std::size_t i = 0; i < worker->readers.size(); ++i) {
            JournalReader& reader = *worker->readers[i];
            const QFileInfo info(reader.journalPath());
            load.exists << info.exists();
            QString error;
            if (info.exists()) {
                reader.setProgress([self, before, total](qint64 done, qint64) {
                    QMetaObject::invokeMethod(
                        self,
                        [self, done = before + done, total] { emit self->progress(done, total); },
                        Qt::QueuedConnection);
                });
                if (!reader.update(error) && error.isEmpty())
                    error = QStringLiteral("не удалось прочитать");
                before += std::max<qint64>(0, info.size());
            }
            load.errors << error;
            reports << (info.exists() ? reader.report() : JournalReport{});
            load.notJournal << reports.last().notJournal;
        }
        load.report = reports.size() == 1 ? reports.first() : mergeReports(reports);
        QMetaObject::invokeMethod(
            self, [self, generation, load] { self->finished(generation, load); },
            Qt::QueuedConnection);
    });
}

void JournalLoader::finished(quint64 generation, const JournalLoad& load)
{
    m_busy = false;
    if (generation == m_generation)
        emit loaded(load);
    if (m_again)
        start();
}
