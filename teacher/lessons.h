#pragma once

#include "journal/level.h"
#include "teacher/bellschedule.h"
#include "teacher/journalreader.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

// What must agree for two runs under one id to be one run copied into two journals: the surname
// and each exercise's level, variant, outcome and grade.
template <typename Take> void visitRunContent(const RunRecord& run, Take take)
{
    take(run.surname);
    for (const ExerciseRecord& e : run.exercises)
        take(static_cast<int>(e.level), e.variant, static_cast<int>(e.outcome), e.grade);
}
QByteArray runContentKey(const RunRecord& run);
// The same as a hash, for a stream that keeps no runs to compare.
size_t runContentHash(const RunRecord& run, size_t seed);

// Several journals read together (one per computer, one per lab) as one: their runs in turn,
// each marked with its journal's index, and a run that two of them hold (a record copied twice)
// counted once.
JournalReport mergeReports(const QList<JournalReport>& reports);

// A lesson: the runs of one day signed in between two bells (see BellSchedule::lessonAt). Only runs
// with a date (from the run record) belong to a lesson.
struct Lesson
{
    QDate date;
    int number = 0;  // from 1 by the bells; 0 for the runs after the last lesson
    QTime start;     // the first run's sign-in
    QTime end;       // the last event of its runs
    QList<int> runs; // indexes into the runs given, in time order
    // The classes whose pupils worked in it, most pupils first; empty without a class list.
    QStringList classes;

    // "22.12.2026, урок 2, 8А (9:41–10:10)"
    QString title() const;
};

// The lessons of the runs, earliest first.
QList<Lesson> lessonsOf(const QList<RunRecord>& runs,
                        const BellSchedule& bells = defaultBellSchedule());

// The date and time a run is known by: its sign-in, else its first exercise. Invalid for a run
// rebuilt from the journal, which has no date.
QDateTime runStart(const RunRecord& run);
QDateTime runEnd(const RunRecord& run);

struct RunFilter
{
    QDate from; // invalid: no bound
    QDate to;
    bool keepUndated = true;        // runs without a date are kept unless a bound or lesson is set
    const Lesson* lesson = nullptr; // only this lesson's runs: its date and number by the bells
    BellSchedule bells = defaultBellSchedule();
};

// Whether the filter lets the run through; a run is judged by itself, so a journal read one run
// at a time can be filtered as it is read.
bool passesFilter(const RunRecord& run, const RunFilter& filter);
// The runs the filter lets through, in their order.
QList<RunRecord> filterRuns(const QList<RunRecord>& runs, const RunFilter& filter);

// A pupil's lessons: what they did in each, earliest first; their runs without a date form the
// last entry, with an invalid date.
struct HistoryEntry
{
    QDate date;
    QTime start;
    int runs = 0;
    int started = 0;
    int graded = 0;
    int guessed = 0;
    std::array<QList<int>, kLevelCount> grades; // per level
};

QList<HistoryEntry> pupilHistory(const QList<RunRecord>& runs, const QString& surname,
                                 const BellSchedule& bells = defaultBellSchedule());

// How many pupils got each row and each cell of a variant's truth table wrong, from the graded
// exercises whose answers the run record holds: a pupil counts once however often they checked,
// and with firstAttemptsOnly only their first check of the variant counts. The cells keep V and K
// apart (the cells of K follow those of V); a row counts a pupil with either wrong.
struct VariantMisses
{
    Level level = Level::Easy;
    int variant = 0;
    int graded = 0;        // pupils with a graded exercise whose wrong cells are known
    QList<int> cellMisses; // per cell in cell order: how many pupils got it wrong
    QList<int> rowMisses;  // per row: how many pupils got any cell of the row wrong
};

// Every level and variant that has such an exercise, by level, then variant.
QList<VariantMisses> variantMisses(const QList<RunRecord>& runs, bool firstAttemptsOnly = false);
