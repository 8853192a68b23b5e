/*
 * Writes to the journal first, then notes for the run record whatever lines the journal reports as
 * written, so a failed write leaves nothing noted.
 */
#include "journal/run.h"

#include <utility>

// The path lambda holds this, so a Run must keep its address.
Run::Run(std::function<QString()> installDir, const Clock& clock, QString timeFormat)
    : m_journal(std::move(installDir), clock, std::move(timeFormat)),
      m_runLog([this] { return runRecordPathFor(m_journal.path()); })
{
}

void Run::ToLog(const QString& message)
{
    m_journal.ToLog(message);
    noteWritten();
}

void Run::ToLog(const QStringList& messages)
{
    m_journal.ToLog(messages);
    noteWritten();
}

QString Run::writeKept()
{
    const QString error = m_journal.writeKept();
    if (error.isEmpty())
        noteWritten();
    return error;
}

void Run::noteWritten()
{
    for (const QByteArray& line : m_journal.lastWritten())
        m_runLog.noteJournalLine(line);
}

void Run::useWriter(const QString& program)
{
    // One link serves both, so lines and events reach the same writer.
    m_writerLink = std::make_unique<WriterLink>(program);
    m_journal.sendThrough(m_writerLink.get());
    m_runLog.sendThrough(m_writerLink.get());
}

void Run::record(RunEvent event) noexcept
{
    m_runLog.write(std::move(event));
}
