#pragma once

#include "journal/journal.h"
#include "journal/runlog.h"
#include "journal/writerlink.h"

#include <QString>

#include <functional>
#include <memory>

class Clock;

// What one sign-in writes: the journal's lines and, beside them, the run record's events. Every
// window writes through the one Run that the program made, so that each event takes along
// exactly the journal lines written since the previous one.
class Run final : public JournalWriter
{
public:
    // installDir is asked afresh for every line. An empty timeFormat means the locale's long time
    // format.
    Run(std::function<QString()> installDir, const Clock& clock, QString timeFormat = {});
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // One journal line, noted for the next event with the lines kept from failed calls that it
    // wrote first. Throws IoError when the journal cannot be written; the line is then not
    // noted yet.
    void ToLog(const QString& message) override;
    // The lines of one step in one append (Journal::ToLog); all of them are kept when it fails.
    void ToLog(const QStringList& messages);
    // At the end of the run: the kept lines once more, noted like any others. The system's words
    // when they still cannot be written; empty when none wait. Never throws.
    QString writeKept();
    // Gives the kept lines up for good.
    void dropKept() { m_journal.dropKept(); }

    // One run record event with the lines noted since the previous one. Never throws.
    void record(RunEvent event) noexcept;
    // The sheet the check is about to grade (RunLog::noteAnswers). Never throws.
    void noteAnswers(const QString& answers) noexcept { m_runLog.noteAnswers(answers); }

    // Sends the journal's lines and the record's events to the privileged record writer at
    // program, started at the first of them, instead of appending them here.
    void useWriter(const QString& program);

    const Journal& journal() const { return m_journal; }
    const RunLog& runLog() const { return m_runLog; }

private:
    void noteWritten();

    // Made before the journal and the record and gone after them, which send through it.
    std::unique_ptr<WriterLink> m_writerLink;
    Journal m_journal;
    RunLog m_runLog;
};
