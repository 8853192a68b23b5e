#pragma once

#include "journal/level.h"
#include "journal/runlog.h"
#include "platform/fileappend.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// What the writer knows of its run from the system, never from the trainer it serves.
struct WriterFacts
{
    QString journalPath;
    QString recordPath;
    QByteArray key; // the record key
    QString account;
    QString computer;
    QString runId;
};

// The privileged writer's side of one run. It takes the trainer's messages (app/writerprotocol.h)
// in the one order a trainer writes them: the sign-in's four journal lines and its event, then
// exercises, each a start's two lines and event followed by at most one check or not-done with its
// two lines and event. It appends each journal line that fits that order, works out the grade
// itself from the answers and the key, and writes every event's record line, signed, with what
// only it knows: the time, the account, the computer, the run and the sequence.
class RunWriter final
{
public:
    using Append = std::function<AppendResult(const QString& path, const QByteArray& bytes)>;
    using Now = std::function<QDateTime()>;
    // False when the account has written more than a lesson can.
    using Admit = std::function<bool()>;

    RunWriter(WriterFacts facts, Append append, Now now, Admit admit);

    // One message without its LF; the reply without its LF.
    QByteArray handle(QByteArrayView message);

private:
    enum class Phase
    {
        SigningIn,
        BetweenExercises,
        InExercise,
    };

    QByteArray line(QByteArrayView bytes);
    QByteArray answers(QByteArrayView cells);
    QByteArray event(RunEventKind kind, QByteArrayView data);
    // Why the journal message cannot be the next of its event; empty when it can.
    QString misfit(const QString& message) const;
    // Why the event's data do not agree with its journal lines; empty when they do.
    QString eventMisfit(RunEventKind kind, const RunEvent& event) const;
    bool linesComplete(RunEventKind kind) const;
    QByteArray writeRecord(RunEvent event);

    WriterFacts m_facts;
    Append m_append;
    Now m_now;
    Admit m_admit;
    Phase m_phase = Phase::SigningIn;
    // The journal messages of the event under way that were written, and their lines as text.
    QStringList m_messages;
    QStringList m_lines;
    bool m_lineFailed = false;
    bool m_overBudget = false; // the event's first line came over the account's budget
    QString m_surname;
    Level m_level = Level::Easy;
    int m_variant = 0;
    QString m_gradedAnswers; // the sheet the trainer is grading; empty before
    qint64 m_sequence = 0;
    QByteArray m_chain;
};
