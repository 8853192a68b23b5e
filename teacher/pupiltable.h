#pragma once

#include "teacher/classsummary.h"

#include <QList>
#include <QString>
#include <QVariant>

// The pupil table as the window and the PDF report show it: the counts of a pupil's exercises,
// then one column per level with the mean and the grades. Narrow enough for a 1366-pixel screen
// and an A4 page; the CSV keeps every figure in a column of its own.
struct PupilTableColumn
{
    QString title; // a line break where the header may break
    QString toolTip;
    bool number = true;
};

struct PupilTableCell
{
    QString text;
    QVariant sortKey; // orders the column: numbers as numbers, surnames in class order
    QString toolTip;
};

QList<PupilTableColumn> pupilTableColumns();
constexpr int kSurnameColumn = 0;
constexpr int kGuessedColumn = 6;
constexpr int kRebuiltColumn = 7;
constexpr int kFirstLevelColumn = 8;

// order is the pupil's place in the summary, which keeps surnames in Russian alphabetical order.
QList<PupilTableCell> pupilTableRow(const PupilSummary& pupil, int order);

// A level's grades in a cell: "4,50 (5, 4)"; more grades than a cell can show are told as how
// many of each, best first: "4,43 (5×3 4×2 3×2)". Empty for none.
QString levelGradesText(const QList<int>& grades);
