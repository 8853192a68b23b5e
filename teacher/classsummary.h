#pragma once

#include "journal/level.h"
#include "teacher/journalreader.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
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
    bool rebuilt = true;    // its run was rebuilt from the journal
    bool guessed = false;   // which pupil did it is a guess (interleaved or contested)
    QDateTime runStartedAt; // from the run record; invalid for a rebuilt run
    QString computer;
    int journal = 0;
    quint32 doubts = 0; // the exercise's own and its run's (Doubt bits)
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
    int rebuiltRuns = 0;      // runs the run record lacks, rebuilt from the journal
    int guessedExercises = 0; // exercises whose pupil is a guess
    int guessedRuns = 0;      // runs with a figure that is a guess, those left with none included
    int doubtfulRuns = 0;     // runs with a figure the trainer could not have written
    quint32 doubts = 0;       // their reasons (Doubt bits)
    std::array<QList<int>, kLevelCount> grades; // per level, in journal order
    QList<PupilExercise> exercises;             // empty when the summary was built without them
    // Set when runs of this surname overlapped on two computers: why the row may be two pupils.
    QString namesakeNote;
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
    int rebuiltRuns = 0;
    int guessedExercises = 0;
    int guessedRuns = 0;
    int doubtfulRuns = 0;
    // Runs of the record by their seal (RunRecord::Seal).
    std::array<int, 4> seals{};
    // The doubtful runs themselves, the first kNotesKept of them, with their reasons; and the
    // runs whose seal is broken, with the record line where it breaks.
    struct DoubtfulRun
    {
        int line = 0;
        QString time;
        QString surname;
        quint32 doubts = 0;
        int brokenAt = 0;
        int journal = 0;
    };
    QList<DoubtfulRun> doubtful;
    // The rebuilt runs themselves, the first kNotesKept of them: where each begins, and whose.
    struct RebuiltRun
    {
        int line = 0;
        QString time;
        QString surname;
        int journal = 0;
    };
    QList<RebuiltRun> rebuilt;
};

// Builds the summary one run at a time, so that a journal too large to hold can be summarised
// as it is read. Without exercises it keeps only the counts and grades.
class SummaryBuilder final
{
public:
    explicit SummaryBuilder(bool keepExercises = true);
    void add(const RunRecord& run);
    ClassSummary finish();

private:
    bool m_keepExercises;
    ClassSummary m_summary;
    QHash<QString, qsizetype> m_bySurname;
    qsizetype m_unnamed = -1;
    // Per pupil, per exercise: its journal, its run's first line and its place in the run.
    QList<QList<std::array<int, 3>>> m_order;
};

// One row per pupil, by surname as typed (the trainer compares surnames exactly), in Russian
// alphabetical order; runs without a surname line come last in a row of their own.
ClassSummary summarize(const JournalReport& report);
ClassSummary summarize(const QList<RunRecord>& runs);

// Shown for the runs without a surname line.
QString missingSurnameText();

// The pupil table's column titles and one pupil's cells: the window, the CSV and the PDF report
// all show these.
QStringList pupilColumns();
QStringList pupilRow(const PupilSummary& pupil);
// How far the pupil's row is a guess: runs rebuilt from the journal ("По журналу"), exercises
// whose pupil is a guess ("Под вопросом") and runs with a figure the trainer could not have
// written ("Под сомнением", with the reasons). The CSV ends with these columns.
QStringList pupilMarkColumns();
QStringList pupilMarks(const PupilSummary& pupil);

// "4,50": two decimals with the Russian decimal comma; empty for no grades.
QString formatMean(const QList<int>& grades);
QString formatGrades(const QList<int>& grades); // "5, 4, 3"
QString outcomeText(const ExerciseRecord& exercise);

// The pupil table as CSV for LibreOffice Calc and Excel with Russian settings: UTF-8 with a
// byte-order mark, ';' between fields, CR LF, every field quoted.
QByteArray classCsv(const ClassSummary& summary);
// One line of such a CSV: the fields quoted, a field that starts like a formula kept as text.
QByteArray spreadsheetCsvLine(const QStringList& fields);

// Shown beside a pupil or an exercise whose owner is a guess, and its explanation.
QString guessedMark(); // "?"
QString guessedExplanation();

// "!" beside a doubtful run or exercise, and the reasons as a teacher reads them.
QString doubtMark();
QString doubtText(quint32 doubts);

// A plain-text account of the journal for the command line.
QString summaryText(const QString& path, const JournalReport& report, const ClassSummary& summary);
// The class's six counts in one sentence, as the summary and the report give them: "Запусков: 3.
// Учеников: 2. Заданий: 5 (с оценкой: 3, не выполнено: 1, без итога: 1)."
QString summaryCountsSentence(const ClassSummary& summary);
