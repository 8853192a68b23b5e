#pragma once

#include "journal/level.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the reader does not believe of a run or an exercise: something the trainer could not
// have written. Bits; a run or exercise with any of them is shown as doubtful, never dropped.
enum Doubt : quint32
{
    DoubtGradeNotEarned = 1u << 0, // the grade does not follow from the answers and the key
    DoubtSecondCheck = 1u << 1,    // one exercise checked twice
    DoubtSequence = 1u << 2,       // an event whose number is not the previous one's plus one
    DoubtSignInAgain = 1u << 3,    // a second sign-in of one run
    DoubtNoJournalLines = 1u << 4, // the record's run wrote no line to the journal
    DoubtLinesMissing = 1u << 5,   // the journal lacks lines the record says the run wrote
    DoubtGradeDisagrees = 1u << 6, // the journal's grade is another
    DoubtChainBroken = 1u << 7,    // the record's seal is broken
    DoubtOrphanEvent = 1u << 8,    // an outcome without its start, or of another exercise
    DoubtIdElsewhere = 1u << 9,    // its id names a run of other content in another journal
};

// The reasons, one a phrase, in the order of the bits: what a teacher reads beside the mark.
QStringList doubtReasons(quint32 doubts);

// What became of one exercise.
enum class Outcome
{
    Graded,  // the sheet went through the check
    NotDone, // the window was closed before every cell was answered
    None,    // nothing was journalled after the start: the run ended first, or the window was
             // closed on a full sheet without a check
};

struct ExerciseRecord
{
    Level level = Level::Easy;
    int variant = 0; // 0 when the variant line is missing
    Outcome outcome = Outcome::None;
    int grade = 0; // 2 to 5 when graded
    int line = 0;  // line number (from 1) of the level line; 0 when the journal lacks it
    QString startTime;
    QString endTime; // time of the outcome line; empty without an outcome
    // From the run record only (invalid or empty for a run rebuilt from the journal):
    QDateTime startedAt; // in UTC: toOffsetFromUtc(run.startedAt.offsetFromUtc()) is the lab's time
    QDateTime endedAt;
    QString answers;       // the pupil's cells in cell order: "1", "0", "-" for open
    QList<int> wrongCells; // the cells the check found wrong, in cell order
    // The journal alone gave this exercise to its run, and another run could have taken it
    // just as well: which pupil did it is a guess.
    bool ownerGuessed = false;
    quint32 doubts = 0;   // Doubt bits
    int journalGrade = 0; // the grade of the journal's line the record names, 0 without one
    // The record lost the outcome's line (its trainer was stopped between the two writes, or the
    // disk was full): the outcome is the journal's.
    bool outcomeFromJournal = false;
};

// One sign-in: taken from the run record when it has the run, otherwise rebuilt from the journal.
struct RunRecord
{
    QString surname;
    bool hasSurname = false; // false when the surname line is missing
    int line = 0;            // line number of the run's first journal line; 0 when there is none
    QString time;            // the sign-in's time text
    QList<ExerciseRecord> exercises;
    // Lines of this run and of a run started after it stand between each other in the file: two
    // computers wrote to the journal at the same time, so the split between them is a best guess.
    bool interleaved = false;
    // The journal gave an exercise that this run could have taken as well to another run that
    // overlaps it in time: its own count, a zero included, is a guess.
    bool mayHaveLost = false;
    // True when the run record lacks the run (an older journal, a failed write) and it was
    // rebuilt from the journal; the record's runs are exact.
    bool rebuilt = true;
    // From the run record only:
    QString runId;
    QString computer;
    QString account;
    QDateTime startedAt; // with its UTC offset
    int journal = 0;     // which of the journals read together holds it, from 0
    quint32 doubts = 0;  // Doubt bits of the run as a whole
    // The record's seal over the run's lines: none of them carries one; every one checked;
    // broken at record line brokenAt; sealed, but the key to check it could not be read.
    enum class Seal
    {
        Unverified,
        Verified,
        Broken,
        NotChecked
    } seal = Seal::Unverified;
    int brokenAt = 0;

    // Its own doubts and those of its exercises.
    quint32 allDoubts() const;

    // Exercises whose pupil is a guess: every exercise of an interleaved run, and those the
    // journal alone could have given to another run.
    int guessedExercises() const;
    // Any of its figures is a guess: an exercise's pupil, or exercises it may have lost.
    bool guessed() const { return mayHaveLost || guessedExercises() > 0; }
};

// Moved in memory as they are: each member is an implicitly shared Qt value or a number, and the
// reader moves hundreds of thousands of them.
Q_DECLARE_TYPEINFO(ExerciseRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(RunRecord, Q_RELOCATABLE_TYPE);

struct JournalNote
{
    enum class Kind
    {
        Unknown,    // not a line the trainer writes
        OutOfPlace, // a trainer line where no run expects it
        Torn,       // the last line of the file, cut short (no line end)
        Joined,     // two lines on one: the line before was cut short and the next one followed it
        TooLong,    // longer than any line the trainer writes; only its start is kept
    };

    Kind kind = Kind::Unknown;
    int line = 0; // from 1
    QString text; // at most kNoteTextLimit characters of the line, "…" after a longer one
    int journal = 0;
};

inline constexpr qsizetype kNoteTextLimit = 200;
// The notes listed; any more are only counted.
inline constexpr qsizetype kNotesKept = 1000;

struct JournalReport
{
    QList<RunRecord> runs;    // in the order of their first journal line
    QList<JournalNote> notes; // the first kNotesKept
    qsizetype noteCount = 0;  // all the notes
    int lineCount = 0;
    int journalLines = 0; // lines that read as a trainer's line
    // Nothing in the file reads as a trainer's line (a picture, a document, binary data).
    bool notJournal = false;
    bool hasRecord = false; // the run record was there and could be read
    int recordLines = 0;
    int recordBadLines = 0;    // record lines that are not ours, of a newer schema or damaged
    int recordRunsMissing = 0; // runs of the record none of whose lines the journal holds

    int rebuiltRuns() const;
    int guessedExercises() const;
};

// Rebuilds the runs of a journal from its bytes, taking the runs the run record has from
// there. Each line is Windows-1251, or UTF-8 where an editor saved it so; a file that starts with
// a UTF-16 byte-order mark is UTF-16; CR LF or LF line ends.
//
// Several computers may append to one journal, and its lines carry no computer name. Where the
// run record has the run that wrote a line, the line is that run's. The rest are placed as well as
// the journal allows: a line that continues what one action writes (the header after its stars,
// a variant after its level, a separator after a grade) goes to the run that took the line just
// before it, since one action's lines stand together; the first line of an action goes to the
// newest run that expects it. Runs on one computer after another are thus rebuilt right; when two
// computers wrote at the same time, their exercises may be given to each other's runs, and every
// such exercise is marked.
JournalReport readJournal(const QByteArray& bytes, const QByteArray& record = {});

// A journal file read as it grows. Each update() reads only what the journal and its run record
// gained since the last one, in one pass over the new bytes, holding the runs and what is needed
// to place the lines still to come, never the file. A file that shrank or was replaced is read
// again from its start. Not thread-safe: one thread updates and takes the report, which is a
// copy that stays valid.
class JournalReader final
{
public:
    // The run record beside the journal (runRecordPathFor).
    explicit JournalReader(const QString& journalPath);
    JournalReader(const QString& journalPath, const QString& recordPath);
    ~JournalReader();
    JournalReader(const JournalReader&) = delete;
    JournalReader& operator=(const JournalReader&) = delete;

    // False, with the reason in errorText, when the journal cannot be read: it is missing, not
    // a file, larger than any journal (kMaxJournalBytes), or reading it failed. The report then
    // keeps what was read before. A run record that cannot be read counts as none.
    bool update(QString& errorText);

    // How far the journal has been read, in bytes, and its size at the last look; called from
    // update() on its own thread after each chunk read.
    void setProgress(std::function<void(qint64 done, qint64 total)> progress);
    // Hands each run to sink as soon as no later line can change it, instead of keeping it in
    // the report: what a one-pass summary of a very large journal needs. The runs handed on lack
    // their exercises' time texts (ExerciseRecord::startTime, endTime), which no count, grade,
    // date or lesson reads: copying each into its run took about 6 % of reading a journal alone.
    void setRunSink(std::function<void(RunRecord&&)> sink);
    // The key that checks the record's seal; read from recordKeyPath() unless given here, and
    // nothing when it cannot be read: sealed runs are then shown as not checked.
    void setRecordKey(std::optional<QByteArray> key);
    // How many record lines the record is read ahead of the journal (by default a lesson's many
    // times over); a claim or a run that far behind is settled.
    void setRecordReach(int lines);

    JournalReport report() const;
    const QString& journalPath() const;
    const QString& recordPath() const;

    struct State; // what is kept between updates

private:
    std::unique_ptr<State> m_state;
};

inline constexpr qint64 kMaxJournalBytes = qint64(1) << 30;

// The whole file at path with its run record; false with the reason in errorText when it cannot
// be read.
bool readJournalFile(const QString& path, JournalReport& report, QString& errorText);

// The record's key file of this installation (readable by the teacher's group only).
QString recordKeyPath();
std::optional<QByteArray> readRecordKey(const QString& path);

QString noteKindText(JournalNote::Kind kind);
