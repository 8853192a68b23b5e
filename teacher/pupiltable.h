#pragma once

#include "teacher/classsummary.h"
#include "teacher/tablemodel.h"

#include <QList>
#include <QString>

// The pupil table as the window and the PDF report show it: the counts of a pupil's exercises,
// then one column per level with the mean and the grades. Narrow enough for a 1366-pixel screen
// and an A4 page; the CSV keeps every figure in a column of its own.
QList<TableColumn> pupilTableColumns();
constexpr int kSurnameColumn = 0;
constexpr int kGuessedColumn = 6;
constexpr int kRebuiltColumn = 7;
constexpr int kFirstLevelColumn = 8;

// order is the pupil's place in the summary, which keeps surnames in Russian alphabetical order.
QList<TableCell> pupilTableRow(const PupilSummary& pupil, int order);

// Who a row is across readings: the surname, or the runs without one.
QString pupilKey(const PupilSummary& pupil);
// Every pupil of the summary, in its order, keyed by pupilKey.
QList<TableRow> pupilTableRows(const ClassSummary& summary);

// A level's grades in a cell: "4,50 (5, 4)"; more grades than a cell can show are told as how
// many of each, best first: "4,43 (5×3 4×2 3×2)". Empty for none.
QString levelGradesText(const QList<int>& grades);
