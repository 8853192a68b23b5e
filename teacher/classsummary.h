#pragma once

#include "exercise/level.h"
#include "teacher/journalreader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// One exercise of a pupil, in the order the journal holds them.
struct PupilExercise
{
    ExerciseRecord exercise;
    QString runTime; // the sign-in time of the run it belongs to
    bool interleaved = false;
};

struct PupilSummary
{
    QString surname;
    bool hasSurname = true; // false for the runs whose surname line is missing
    int runs = 0;
    int started = 0;
    int graded = 0;
    int notDone = 0;
    int noOutcome = 0;
    std::array<QList<int>, kLevelCount> grades; // per level, in journal order
    QList<PupilExercise> exercises;
};

struct ClassSummary
{
    QList<PupilSummary> pupils;
    // distribution[level][grade - 2]: how many exercises of the level got the grade.
    std::array<std::array<int, 4>, kLevelCount> distribution{};
    int runs = 0;
    int started = 0;
    int graded = 0;
    int notDone = 0;
    int noOutcome = 0;
};

// One row per pupil, by surname as typed (the trainer compares surnames exactly), in Russian
// alphabetical order; runs without a surname line come last in a row of their own.
ClassSummary summarize(const JournalReport& report);

// Shown for the runs without a surname line.
QString missingSurnameText();

// The pupil table's column titles and one pupil's cells: the window, the CSV and the PDF report
// all show these.
QStringList pupilColumns();
QStringList pupilRow(const PupilSummary& pupil);

// "4,50": two decimals with the Russian decimal comma; empty for no grades.
QString formatMean(const QList<int>& grades);
QString formatGrades(const QList<int>& grades); // "5, 4, 3"
QString outcomeText(const ExerciseRecord& exercise);

// The pupil table as CSV for LibreOffice Calc and Excel with Russian settings: UTF-8 with a
// byte-order mark, ';' between fields, CR LF, every field quoted.
QByteArray classCsv(const ClassSummary& summary);

// A plain-text account of the journal for the command line.
QString summaryText(const QString& path, const JournalReport& report, const ClassSummary& summary);
