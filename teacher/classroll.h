#pragma once

#include "teacher/classlist.h"
#include "teacher/classsummary.h"
#include "teacher/lessons.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One surname at work on two computers at once: two pupils of one surname (or one pupil and
// someone signed in under their name), whose exercises the journal would add up as one pupil's.
struct RunSpan
{
    QString surname;
    QString computer; // empty when unknown (a run rebuilt from the journal)
    QDateTime start;
    QDateTime end;
};

struct SimultaneousNamesake
{
    QString surname;       // as the first of its runs has it
    QStringList computers; // the computers that overlapped, sorted
    QDateTime start;       // when the first overlap began
};

// Runs of one surname (case and ё aside) on different computers whose spans overlap. Runs
// without a computer or a time are never counted: nothing shows they were at once.
QList<SimultaneousNamesake> simultaneousNamesakes(const QList<RunSpan>& spans);
QList<RunSpan> runSpans(const QList<RunRecord>& runs);

// The row of such a surname marked, with the explanation in namesakeNote.
void markNamesakes(ClassSummary& summary, const QList<SimultaneousNamesake>& namesakes);
QString namesakeMark(); // "×2"

// Who of the list a lesson had.
struct LessonRoll
{
    QStringList classes;  // whose pupils worked in it, most pupils first
    QList<int> present;   // the list's pupils, in list order
    QList<int> absent;    // of the lesson's classes, in list order
    QStringList unlisted; // surnames as typed that match nobody and were not merged
    // Surnames that fit several pupils of the list (namesakes in the class): they count as
    // present for none of them, and are named here with their pupils.
    QList<std::pair<QString, QList<int>>> unsure;
};

// The runs' pupils by the list. The class with the most pupils is the lesson's; another counts
// too when it had at least half as many and a quarter of its own pupils (two groups taught at
// once), so a pupil of another class making up a lesson does not mark that whole class absent.
LessonRoll lessonRoll(const ClassList& list, const QList<RunRecord>& runs, const Lesson& lesson);
// Each lesson's classes filled in from the roll.
void nameLessonClasses(QList<Lesson>& lessons, const QList<RunRecord>& runs, const ClassList& list);

// The pupil of the list a run's surname is, given the classes the run's lesson had: -1 for none or
// when it fits several.
int pupilOfRun(const ClassList& list, const RunRecord& run, const QStringList& classes);
