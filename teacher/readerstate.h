#pragma once

// What a journal reader holds between two updates, and how it takes the journal's lines. Private
// to the reader: journalreader.cpp feeds it, readerlines.cpp places the lines.
#include "journal/linegrammar.h"
#include "teacher/journalreader.h"
#include "teacher/linesplitter.h"
#include "teacher/recordmatch.h"
#include "teacher/recordreadahead.h"
#include "teacher/runassembly.h"

#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace reading {

// How far before the record's first surname line its sign-in's first lines may stand: the
// header's two lines before it, and the lines of the other computers that signed in with it.
inline constexpr int kHeaderReach = 256;

// Lines kept to be read again when the run record names their run only after they were read.
inline constexpr qsizetype kReplayLines = 4096;
inline constexpr qsizetype kReplayChars = qsizetype(16) << 20;

} // namespace reading

// Everything a reader holds between two updates.
struct JournalReader::State
{
    QString journalPath;
    QString recordPath;
    std::function<void(qint64, qint64)> progress;
    std::function<void(RunRecord&&)> sink; // its runs without their exercises' time texts
    reading::RecordKey key;

    // The journal as read so far.
    qint64 offset = 0;
    QByteArray head; // its first bytes, to see that the file was not replaced
    reading::LineSplitter lines;
    reading::LineTime fixedTime; // the time text of the last line read from its bytes

    // The run record as read so far.
    qint64 recordOffset = 0;
    QByteArray recordHead;
    // Its lines cut and read ahead of the matcher; kept, with its threads, when the file is read
    // anew.
    std::unique_ptr<reading::RecordReadAhead> readAhead;
    // The lines of the journal's chunk being read, looked up ahead on those threads.
    std::optional<reading::RecordReadAhead::JournalLines> lookedUp;
    size_t nextLookedUp = 0;
    reading::RecordMatcher matcher;
    reading::TimeTexts times;
    // How far the record is read ahead of the journal, in record lines: more than the lines of a
    // lesson's trainers between a journal line and its record line, far fewer than a term.
    int recordReach = 1 << 15;
    QList<RunRecord> recordFinal; // the record's final runs, when there is no sink
    // Reads on in the record while the journal is read; false once the record is read through.
    std::function<bool()> pullMore;

    // What the lines have built, and the same at a point some lines back, with those lines, so
    // that a run whose record line comes after its journal lines can still be taken from there.
    struct Built
    {
        reading::Assembler assembler;
        qsizetype finished = 0; // runs in `runs` below
        qsizetype notes = 0;
        qsizetype noteCount = 0;
        int lineCount = 0;
        int journalLines = 0;
        bool recordBegun = false;
        int creditedLine = 0;
    };
    reading::Assembler assembler;
    // Lines before the record's first sign-in were written before there was a record: the
    // journal of a year before the upgrade holds lines that read exactly like the record's (a
    // separator at 9:41:02 on another day), and none of them may take a record line's place.
    bool recordBegun = false;
    int creditedLine = 0;  // the last line given to a record run that lost its own
    QList<RunRecord> runs; // final runs, when there is no sink
    QList<JournalNote> notes;
    qsizetype noteCount = 0;
    int lineCount = 0;
    int journalLines = 0;
    int firstJournalLine = 0; // the first line that reads as a trainer's
    bool hasRecord = false;

    // A line kept: its text in replayText. Their texts and the claims they took are kept in one
    // list each, not one a line: the window keeps thousands of lines at any time.
    struct Replay
    {
        qsizetype from = 0;
        qsizetype size = 0;
        int number = 0;
        bool tooLong = false;
    };
    std::optional<Built> mark;
    QList<Replay> replay;
    QString replayText;
    reading::UsedClaims replayUsed; // the claims the lines kept took, in the order taken

    JournalReport report;

    void reset()
    {
        State fresh;
        fresh.journalPath = journalPath;
        fresh.recordPath = recordPath;
        fresh.progress = std::move(progress);
        fresh.sink = std::move(sink);
        fresh.matcher.keepExerciseTimes(!fresh.sink);
        fresh.key = key;
        fresh.recordReach = recordReach;
        fresh.readAhead = std::move(readAhead);
        if (fresh.readAhead)
            fresh.readAhead->clear();
        else
            fresh.readAhead =
                std::make_unique<reading::RecordReadAhead>(reading::RecordReadAhead::threadsHere());
        *this = std::move(fresh);
        matcher.setKey(key);
    }

    Built built() const
    {
        return {assembler, runs.size(),  notes.size(), noteCount,
                lineCount, journalLines, recordBegun,  creditedLine};
    }

    void restore(const Built& b)
    {
        assembler = b.assembler;
        runs.resize(b.finished);
        notes.resize(b.notes);
        noteCount = b.noteCount;
        lineCount = b.lineCount;
        journalLines = b.journalLines;
        recordBegun = b.recordBegun;
        creditedLine = b.creditedLine;
    }

    void addNote(JournalNote note)
    {
        ++noteCount;
        if (notes.size() < kNotesKept)
            notes.append(std::move(note));
    }

    void finishRun(RunRecord&& run)
    {
        if (sink) {
            sink(std::move(run));
        } else {
            run.exercises.squeeze();
            runs.append(std::move(run));
        }
    }

    // The line's event to its run; the note, without its text, when it fits none.
    std::optional<JournalNote> place(reading::Event&& event, int number);
    void assemble(reading::Event&& event, int number, QStringView text);

    // An outcome line, and the separator after it, that the record lost: its run's, when a run
    // of the record has its exercise open; true when taken.
    bool creditToRecord(const reading::Event& event, int number, bool cutShort);

    // lookUpBytes() of the line, from the lines looked up ahead where it is one of them.
    std::optional<reading::LineLookup> lookUpAhead(QByteArrayView bytes);
    bool takeClaimed(const reading::LineLookup& line, int number, reading::UsedClaims* used);

    void countJournalLine(int number)
    {
        if (journalLines++ == 0)
            firstJournalLine = number;
    }

    // A line cut short and continued by the next one written, or a line of no trainer's.
    void takeJoined(QStringView line, int number, bool cutShort);

    // One whole line of the journal, its line end taken off.
    void takeLine(const reading::SplitLine& split, bool tooLong, bool cutShort,
                  reading::UsedClaims* used);

    // A line read now, kept to be read again if the record names its run later.
    void readNewLine(const reading::SplitLine& line, bool tooLong);

    // New record lines took claims on lines read already: those lines are read again.
    void replayIfClaimed(const QList<quint64>& newKeys);

    // The record's lines of one chunk, read, to the matcher.
    void takeRecord(reading::RecordReadAhead::Batch&& batch, QList<quint64>& newKeys);
    // The seals checked on the read-ahead's threads, to their runs: before any run is judged.
    void sealsChecked();
    // The whole of bytes, as one more part of the record.
    void feedRecord(const QByteArray& bytes, QList<quint64>& newKeys);
    void feedJournal(QByteArrayView bytes);
    // The record is read on while it is less than its reach ahead of the last line the journal
    // matched, and while it holds few open claims: a record whose first part belongs to an
    // earlier journal is read through until this journal's runs come.
    bool recordBehind() const
    {
        return matcher.linesAhead() < recordReach || matcher.openClaims() < 4 * qint64(recordReach);
    }
    void takeRuns(JournalReport& into);
    void settle();
    // The record file as it is read: where it ended, and whether reading it failed.
    struct RecordInput
    {
        QFile& file;
        bool end = false;
        bool failed = false;
    };
    void pullRecord(RecordInput& record, bool all, QList<quint64>& newKeys);
    void buildReport();
};
