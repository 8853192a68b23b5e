#pragma once

#include "journal/flatjson.h"
#include "journal/level.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <optional>

class HmacSha256;

// The run record: beside the journal, one UTF-8 JSON line for every event the journal records,
// saying which run wrote it. The journal's lines carry no run, so where several trainers share one
// journal only this file tells whose exercise a line is.
//
// A line holds the schema version, the run's random id, the event's number in the run (from 1),
// the date and time with its UTC offset, the computer, the account, the surname, the event and
// its data, and the journal lines the event wrote, as their text reads.
inline constexpr int kRunRecordSchema = 1;

enum class RunEventKind
{
    SignIn,  // the header: the run begins
    Start,   // "Начать": level and variant
    Check,   // the check graded the sheet
    NotDone, // the window was closed before the sheet was graded
};

struct RunEvent
{
    QString runId;
    qint64 sequence = 0;
    QDateTime at; // with its offset from UTC
    QString computer;
    QString account;
    QString surname;
    RunEventKind kind = RunEventKind::SignIn;
    Level level = Level::Easy; // Start, Check, NotDone
    int variant = 0;
    int grade = 0;       // Check: 2 to 5
    QString answers;     // Check, NotDone: the cells in cell order, "1", "0" or "-" for open
    QList<int> wrong;    // Check: the wrong cells' indexes in cell order
    QStringList journal; // the journal lines the event wrote, without the line end
};

// "signin", "start", "check" or "notdone": the event's name in the record.
QLatin1StringView runEventKindName(RunEventKind kind);

// One record line, ending in LF (journal/runeventline.cpp describes the format).
QByteArray runEventLine(const RunEvent& event);

// What a signed line has between its last data member and its MAC.
inline constexpr QByteArrayView kRecordMacMember = ",\"mac\":\"";
// A MAC as written: lower-case hex digits.
inline constexpr qsizetype kRecordMacHexLength = 64;
// The MAC of a record line: 64 lower-case hex digits of HMAC-SHA256 under key over previousMac
// (the run's previous line's MAC as hex, empty for its first line) followed by body (the line's
// bytes up to kRecordMacMember).
QByteArray recordMac(QByteArrayView key, QByteArrayView previousMac, QByteArrayView body);
// The same under a key made ready once, for a reader that checks many lines under it.
QByteArray recordMac(const HmacSha256& key, QByteArrayView previousMac, QByteArrayView body);
// The event's line with its MAC as the last member, chained to the MAC in chain, which then holds
// this line's MAC.
QByteArray signedRunEventLine(const RunEvent& event, QByteArrayView key, QByteArray& chain);
// The event of one record line (its line end may be there or not); nothing for a line that is
// not one of ours, of a newer schema, or whose data does not hold together.
std::optional<RunEvent> parseRunEvent(QByteArrayView line);
// The same for a reader of a long record: the line read as far as it is read without making its
// texts, checked as parseRunEvent checks it. The views point into the line and are valid while it
// is; a reader that reads lines on other threads makes the texts on the thread that keeps them.
// The event's journal lines are handed to journalLine one by one, each valid until the next.
struct RunEventFacts
{
    FlatJson::Value run, computer, account, surname, answers, journal;
    QByteArrayView at;
    qint64 sequence = 0;
    RunEventKind kind = RunEventKind::SignIn;
    Level level = Level::Easy;
    int variant = 0;
    int grade = 0;
    QVarLengthArray<int, 16> wrong;
};
std::optional<RunEventFacts> readRunEventFacts(QByteArrayView line,
                                               const std::function<void(QStringView)>& journalLine);
// An event's "at" as written ("2026-12-22T09:41:15.123+03:00"), with its offset; invalid for
// any other text.
QDateTime readRecordTime(QByteArrayView text);
// The same as read, before it is made a QDateTime: a reader that reads lines on other threads
// makes the QDateTime, which holds memory of its own, on the thread that keeps it.
struct RecordTime
{
    QDate date;
    QTime time;     // as written, at the offset
    int offset = 0; // seconds east of UTC
    bool isValid() const { return date.isValid(); }
    // readRecordTime()'s result.
    QDateTime withOffset() const;
    // The same in UTC, which a QDateTime holds without memory of its own.
    QDateTime utc() const;
};
// Nothing for a text that readRecordTime() reads as invalid.
RecordTime readRecordTimeParts(QByteArrayView text);

// Now, as local date and time with its offset from UTC, from the same look at the zone as the
// journal's clock: asking Qt for the local time looks the zone up afresh for every event.
QDateTime recordTimeNow();

// The record file that belongs to a journal: its name with "-runs.jsonl" for ".log", in the same
// folder ("brelion.log" gives "brelion-runs.jsonl").
QString runRecordPathFor(const QString& journalPath);

class WriterLink;

// The trainer's side: one run's writer. Writing the record never stops the trainer and never
// shows anything: a failed line is lost, the teacher's program then rebuilds the run from the
// journal and says so.
class RunLog final
{
public:
    using Now = std::function<QDateTime()>;

    // recordPath is asked afresh for every line, like the journal's path.
    explicit RunLog(std::function<QString()> recordPath, Now now = {});

    // Where the installation has a privileged writer, it writes the record: the events go to it,
    // and it keeps the journal lines it wrote itself.
    void sendThrough(WriterLink* link) { m_link = link; }

    // A journal line the run has just written; the next event takes it along.
    void noteJournalLine(const QByteArray& bytes);

    // The sheet that the check is about to grade: the privileged writer works out the grade of
    // the journal's next line from it. Never throws.
    void noteAnswers(const QString& answers) noexcept;

    // Writes the event with the lines noted since the previous one; the surname of a SignIn
    // stays with the run. Never throws.
    void write(RunEvent event) noexcept;

    const QString& runId() const { return m_runId; }

private:
    std::function<QString()> m_recordPath;
    Now m_now;
    QString m_runId;
    qint64 m_sequence = 0;
    QString m_computer;
    QString m_account;
    QString m_surname;
    QStringList m_lines;
    WriterLink* m_link = nullptr;
};
