#pragma once

#include "teacher/classsummary.h"
#include "teacher/journalreader.h"
#include "teacher/lessons.h"
#include "teacher/tablemodel.h"

#include <QList>
#include <QString>

// The tables below the pupil table, each with its columns and its rows in one place: a column
// added to a table's columns and rows here is in the window (the pupil table's are in
// pupiltable.h). Rows that stand for no lasting thing are keyed by their place.

// A line number as the tables give it; with several journals open it says which: "2: 15".
QString journalLineText(int journal, int line, bool severalJournals);

// The selected pupil's exercises in order.
QList<TableColumn> exerciseColumns();
QList<TableRow> exerciseRows(const PupilSummary& pupil, bool severalJournals);

// The selected pupil's lessons.
QList<TableColumn> historyColumns();
QList<TableRow> historyRows(const QList<HistoryEntry>& history);

// How often each row of each variant's truth table was answered wrong.
QList<TableColumn> missColumns();
QList<TableRow> missRows(const QList<VariantMisses>& misses);

// The lines the reader did not understand, and how many more there were than it kept.
QList<TableColumn> noteColumns();
QList<TableRow> noteRows(const JournalReport& report, bool severalJournals);
