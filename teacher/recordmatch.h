#pragma once

#include "journal/runlog.h"
#include "teacher/journalreader.h"
#include "teacher/probedtable.h"
#include "teacher/recordreadahead.h"
#include "teacher/slidingvector.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The run record read beside the journal: its runs, built from their events, and the journal
// lines each event says it wrote, to be found in the journal.
namespace reading {

// Time texts, shared: a day has no more than 86,400 of them, a journal millions of lines.
class TimeTexts final
{
public:
    // keep: put a text that is not a time of the day as the journal writes it in the table too,
    // for a run that stays until the end; a summary of one pass hands the journal's runs on as
    // soon as they are final and needs no table of such texts. A day's times, at most 86,400,
    // are always kept.
    // The text is valid until the next call.
    const QString& share(QStringView time, bool keep)
    {
        return share(secondOfDay(time), time, keep);
    }
    // The same, with the second of the day the text gives (secondOfDay()).
    const QString& share(int second, QStringView time, bool keep);

private:
    // The times as the journal writes them, by second of the day; made at the first.
    std::vector<QString> m_bySecond;
    QSet<QString> m_times; // any other text
    QString m_last;        // the last of those, or none
};

// A run of the run record, built from its events.
struct RecordRun
{
    // What every line of the run looks at first, in the run's first bytes.
    qint64 lastSequence = 0;
    int lines = 0; // journal lines its events say they wrote
    int events = 0;
    RunRecord record;
    std::optional<RunIdBits> idBits; // its id, where the trainer wrote it
    QByteArray idKey;                // any other id as the matcher's index has it
    QByteArray lastMac;              // the mac of its last line, as hex; empty before the first
    bool macSeen = false;
    bool surnameFound = false; // its sign-in's surname line is in the journal

    // A run whose lines are not in this journal belongs to an earlier one, moved away with its
    // record left behind: a line or two of it may read like one of this journal's by chance,
    // most of them do not. A run whose sign-in the journal holds is this journal's, however many
    // lines a forged record line adds to it; one that could write no journal line at all is
    // still a run (and doubted).
    // matched: its lines found in the journal (RecordRunState).
    bool inJournal(int matched) const { return lines == 0 || surnameFound || 2 * matched >= lines; }
};

// What settle() asks of every run not yet final, kept apart from the runs, so that the look
// touches a few words of each rather than each run's own memory.
struct RecordRunState
{
    int lastLine = 0; // the record line of its last event
    int open = 0;     // its claims neither matched nor given up
    int matched = 0;  // its journal lines found in the journal
    bool final = false;
};

// A journal line that the run record says a run wrote.
struct Claim
{
    int run = 0;
    int exercise = -1; // -1 for the header
};

using UsedClaims = QList<std::pair<quint64, Claim>>;

// The key of the record's MAC chain, made ready once for the checks: nothing when it cannot be
// read (the reader then checks no chain).
using RecordKey = std::shared_ptr<const HmacSha256>;
inline RecordKey recordKeyOf(const std::optional<QByteArray>& key)
{
    return key ? std::make_shared<const HmacSha256>(*key) : nullptr;
}

// The record's runs and their claims on journal lines. The record is read a little ahead of the
// journal, never all at once: runs are local in time, so a claim still open far behind the
// reading point is a line the journal lacks, and a run whose last event is that far behind is
// final and leaves (settle()). What is held stays small whatever the record's length.
class RecordMatcher final
{
public:
    using Finished = std::function<void(RunRecord&&)>;

    // One line of the record, read (parseRecordLine()); holder holds its bytes. Its seal is not
    // checked here but left to takeSealChecks().
    // newKeys, where there is one, gets the keys of the lines it claims.
    void takeLine(const ParsedRecordLine& line, const QByteArray& holder, QList<quint64>* newKeys,
                  TimeTexts& times);
    // The seal checks left since the last call, to be made and given back, in their order, to
    // sealsChecked() before any run is judged (settle(), current()).
    std::vector<SealCheck> takeSealChecks() { return std::exchange(m_checks, {}); }
    void sealsChecked(const std::vector<SealCheck>& checks);
    const RecordKey& key() const { return m_key; }
    // A line longer than any the trainer writes, skipped unread.
    void skipLine();

    void setKey(RecordKey key) { m_key = std::move(key); }
    // Whether the exercises keep their time texts (startTime, endTime); the run keeps its own.
    void keepExerciseTimes(bool keep) { m_exerciseTimes = keep; }

    // The record has claimed journal lines: they are to be looked for.
    bool hasClaims() const { return m_nodeCount > 0; }
    // The record begins at the first surname line that a sign-in of the record wrote.
    bool beginsRecord(const LineLookup& line) const;
    // The record's claim on a journal line, if it has one left.
    std::optional<Claim> take(quint64 key, UsedClaims* used);
    // The claims on a journal line still to be read: their place looked up ahead.
    Q_ALWAYS_INLINE void prefetchClaim(quint64 key) const { m_claims.prefetch(key); }
    // The run of a line still to be taken, once its id's place is near: asked for ahead.
    void prefetchRun(const ParsedRecordLine& line) const;
    // The claims of a line still to be taken: their places looked up ahead.
    Q_ALWAYS_INLINE void prefetch(const ParsedRecordLine& line) const
    {
        for (const quint64 key : line.keys)
            m_claims.prefetch(key);
        if (line.runIdBits)
            m_runIds.prefetch(*line.runIdBits);
        // A sign-in's texts are made here from the line's bytes, which its reading left in
        // another core's cache.
        if (line.facts && line.facts->kind == RunEventKind::SignIn) {
            for (qsizetype at = 0; at < line.line.size(); at += 64)
                __builtin_prefetch(line.line.data() + at);
        }
    }
    // Puts a claim taken back at the front of its queue.
    void giveBack(quint64 key, Claim claim);
    // The claimed journal line `number`: the run's and exercise's first lines, and the grade the
    // journal gave.
    void place(const Claim& claim, int number, const LineLookup& line);
    // Gives an outcome line that the record lost (its trainer was stopped between the two
    // writes, or the disk was full) to the newest record run whose last exercise is open.
    bool creditLost(int number, int grade, const QString& time);

    // How many record lines were read beyond the one whose claim the journal matched last.
    int linesAhead() const { return m_lines - m_lastMatched; }
    // Claims neither matched nor given up.
    qint64 openClaims() const { return m_open; }
    // Claims made more than reach record lines before the last one matched are lines the journal
    // lacks; runs that old with nothing left open are final: finished gets those the journal
    // holds.
    void settle(int reach, const Finished& finished);
    // Every run not yet final that the journal holds, as the report shows it now; how many it
    // does not hold.
    int current(const Finished& finished) const;
    // Runs the record holds and the journal does not, among the final ones.
    int missingRuns() const { return m_missing; }

    int lineCount() const { return m_lines; }
    int badLines() const { return m_badLines; }

private:
    struct ClaimNode
    {
        quint64 key = 0;
        Claim claim;
        qint32 next = -1;
        int recordLine = 0;
        bool open = true;   // neither matched nor given up
        bool linked = true; // still in its text's queue
    };
    // The run and its state, nothing when it is final or not one of these.
    RecordRun* run(int id);
    const RecordRun* run(int id) const;
    RecordRunState* state(int id);
    ClaimNode& node(qint32 id) { return m_nodes[static_cast<size_t>(id - m_firstNode)]; }
    const ClaimNode& node(qint32 id) const
    {
        return m_nodes[static_cast<size_t>(id - m_firstNode)];
    }
    qint32 newNode(quint64 key, Claim claim);
    // Takes the closed nodes off the head of the text's queue; drops the queue when empty.
    void unlinkClosed(ClaimQueue* queue);
    void addClaim(quint64 key, Claim claim);
    // time: the event's time text, shared.
    int runFor(const ParsedRecordLine& line, const QString& time);
    int applyEvent(RecordRun& run, const ParsedRecordLine& line, const QString& time);
    // The event's answers and wrong cells as an exercise keeps them: shared among exercises,
    // since a class gives the same few answers a million times.
    QString answersOf(const ParsedRecordLine& line);
    QList<int> wrongOf(const RunEventFacts& event);
    void seal(int index, RecordRun& run, const ParsedRecordLine& line, const QByteArray& holder);
    void breakSeal(RecordRun& run, int line);
    // The run's record, taken or copied from built, with what its lines say of it.
    RunRecord judged(RunRecord run, const RecordRun& built, const RecordRunState& state) const;

    // The runs from m_firstRun on, in the order of their sign-ins; a final one is left empty
    // until the ones before it are final too.
    SlidingVector<RecordRun> m_runs;
    SlidingVector<RecordRunState> m_states; // one for each of m_runs
    std::vector<size_t> m_leaving;          // the runs that settle() makes final
    int m_firstRun = 0;
    bool m_exerciseTimes = true;
    // The runs not yet final, by their ids.
    RunIdTable m_runIds;
    QHash<QByteArray, int> m_index;        // by idKey
    QHash<QByteArray, QString> m_answers;  // answers as written, and their text
    QHash<QByteArray, QList<int>> m_wrong; // wrong cells, as their bytes, and their list
    // The claims on each journal line's text, oldest first: a queue per text, its nodes in one
    // list in the order they were made, so that millions of record lines cost a few words each.
    ClaimTable m_claims;
    SlidingVector<ClaimNode> m_nodes;
    qint32 m_firstNode = 0;
    qint64 m_nodeCount = 0;
    qint64 m_open = 0;
    RecordKey m_key;
    std::vector<SealCheck> m_checks;
    int m_lines = 0;
    int m_badLines = 0;
    int m_lastMatched = 0; // the record line of the newest claim matched
    int m_missing = 0;
};

} // namespace reading
