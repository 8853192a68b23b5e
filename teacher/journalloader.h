#pragma once

#include "teacher/journalreader.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

// What one reading of the open journals gave.
struct JournalLoad
{
    JournalReport report;   // the journals merged, in the order they were opened
    QStringList errors;     // per journal: empty, or why it could not be read this time
    QList<bool> exists;     // per journal: whether the file is there yet
    QList<bool> notJournal; // per journal: nothing in it reads as a trainer's line
    bool fresh = false;     // the first reading after the journals were opened
};

// Reads the teacher's journals on a thread of its own, so that the window answers while a large
// journal is read; each reading takes only what the files gained since the one before.
class JournalLoader final : public QObject
{
    Q_OBJECT

public:
    explicit JournalLoader(QObject* parent = nullptr);
    ~JournalLoader() override;

    // Forgets what was read and reads these journals from their start.
    void open(const QStringList& paths);
    // Reads what the journals gained; asked for during a reading, it follows that reading once.
    void update();
    bool busy() const { return m_busy; }
    const QStringList& paths() const { return m_paths; }

signals:
    // Bytes read of bytes to read in this reading, all journals together.
    void progress(qint64 done, qint64 total);
    void loaded(const JournalLoad& load);

private:
    struct Worker;
    void start();
    void finished(quint64 generation, const JournalLoad& load);

    QThread* m_thread;
    std::shared_ptr<Worker> m_worker;
    QObject* m_context; // lives on the thread: readings are queued to it
    QStringList m_paths;
    quint64 m_generation = 0;
    bool m_busy = false;
    bool m_again = false;
    bool m_fresh = false;
};
