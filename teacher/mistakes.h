#pragma once

#include "journal/level.h"
#include "teacher/journalreader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A pupil's own checked sheet, for going over the mistakes: every row of the truth table with
// the pupil's answers, the wrong ones marked, and the right answers beside them.
struct MistakeRow
{
    QString inputs;      // "010"
    QStringList answers; // per output: "1", "0", "" where the cell was left open
    QStringList right;   // per output
    QList<bool> wrong;   // per output: the check found it wrong
};

struct MistakeSheet
{
    QString surname;
    Level level = Level::Easy;
    int variant = 0;
    int grade = 0;
    QString when; // "21.12.2026 9:41"
    QStringList inputNames;
    QStringList outputNames;
    QList<MistakeRow> rows;
    int wrongCells = 0;
};

// The sheet of a graded exercise whose answers the run record holds; none for an exercise
// rebuilt from the journal, which has no answers, or for a variant without a key.
std::optional<MistakeSheet> mistakeSheet(const RunRecord& run, const ExerciseRecord& exercise);

// The sheet as HTML for the screen and for paper: the circuit (from picturePath, which may be
// missing), the table with "×" at every wrong answer and the right one beside it, so that it
// reads the same printed in black and white. pictureWidth in the page's pixels.
QString mistakeSheetHtml(const MistakeSheet& sheet, const QString& picturePath, int pictureWidth);
