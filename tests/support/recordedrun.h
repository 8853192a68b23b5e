#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

// Journal lines of one run at the given time: "E1=5" (easy, variant 1, grade 5), "M3=x" (not
// done), "H8=-" (no outcome yet).
QStringList runLines(const QString& surname, const QStringList& exercises, QTime time);

// The lines appended to the journal at path in Windows-1251 with CR LF, as the trainer writes.
void appendLines(const QString& path, const QStringList& lines);

// A run on a computer that writes the run record as well: its journal lines and the record's
// events, dated. Exercises as for runLines; "M3=4:2,5" adds the wrong cells of a graded one.
void writeRecordedRun(const QString& journalPath, const QString& surname,
                      const QStringList& exercises, const QDateTime& at,
                      const QString& computer = QStringLiteral("lab-07"));
