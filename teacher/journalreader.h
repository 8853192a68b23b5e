#pragma once

#include "exercise/level.h"

#include <QByteArray>
#include <QList>
#include <QString>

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
    int line = 0;  // line number (from 1) of the level line
    QString startTime;
    QString endTime; // time of the outcome line; empty without an outcome
};

// One sign-in as the journal shows it.
struct RunRecord
{
    QString surname;
    bool hasSurname = false; // false when the surname line is missing
    int line = 0;            // line number of the run's first header line
    QString time;
    QList<ExerciseRecord> exercises;
    // Lines of this run and of a run started after it stand between each other in the file: two
    // computers wrote to the journal at the same time, so the split between them is a best guess.
    bool interleaved = false;
};

struct JournalNote
{
    enum class Kind
    {
        Unknown,    // not a line the trainer writes
        OutOfPlace, // a trainer line where no run expects it
        Torn,       // the last line of the file, cut short (no line end)
        Joined,     // two lines on one: the line before was cut short and the next one followed it
    };

    Kind kind = Kind::Unknown;
    int line = 0; // from 1
    QString text;
};

struct JournalReport
{
    QList<RunRecord> runs;
    QList<JournalNote> notes;
    int lineCount = 0;
};

// Rebuilds the runs of a journal from its bytes: Windows-1251 (or UTF-8, when an editor saved it
// so), CR LF or LF line ends.
//
// Several computers may append to one journal, and its lines carry no computer name. A line that
// continues what one action writes (the header after its stars, a variant after its level, a
// separator after a grade) goes to the run that took the line just before it, since one action's
// lines stand together; the first line of an action goes to the newest run that expects it. Runs
// on one computer after another are thus rebuilt exactly; when two computers wrote at the same
// time, their exercises may be given to each other's runs, and every run that took a line after
// a newer run had begun is marked interleaved.
JournalReport readJournal(const QByteArray& bytes);

// The whole file at path; false with the system's words in errorText when it cannot be read.
bool readJournalFile(const QString& path, JournalReport& report, QString& errorText);

QString levelName(Level level); // "Легкий", "Средний", "Сложный"
QString noteKindText(JournalNote::Kind kind);
