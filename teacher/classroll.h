#pragma once

#include "teacher/classlist.h"
#include "teacher/classsummary.h"
#include "teacher/lessons.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// One surname at work on two computers at once: two pupils of one surname (or one pupil and
// someone signed in under their name), whose exercises the journal would add up as one pupil's.
struct SimultaneousNamesake
{
    QString surname;       // as the first of its runs has it
    QStringList computers; // the computers that overlapped, sorted
    QDateTime start;       // when the first overlap began
};

// When each run was at work and where: what telling namesakes apart needs, a few words a run, so
// that a stream over a term's runs can keep one for each.
class RunSpans final
{
public:
    // Runs without a surname, a computer or a time are not kept: nothing shows they were at once.
    void add(const RunRecord& run);

    // Runs of one surname (case and ё aside) on different computers whose spans overlap.
    QList<SimultaneousNamesake> simultaneousNamesakes() const;

private:
    struct Span
    {
        qint64 start = 0; // milliseconds since the epoch
        qint64 end = 0;
        qint32 startOffset = 0; // the start's offset from UTC, in seconds, for showing it
        qint32 surname = 0;     // in m_surnames
        qint32 computer = 0;    // in m_computers
    };
    static qint32 indexOf(QStringList& texts, QHash<QString, qint32>& index, const QString& text);

    std::vector<Span> m_spans;
    QStringList m_surnames;
    QHash<QString, qint32> m_surnameIndex;
    QStringList m_computers;
    QHash<QString, qint32> m_computerIndex;
};

RunSpans runSpans(const QList<RunRecord>& runs);
inline QList<SimultaneousNamesake> simultaneousNamesakes(const RunSpans& spans)
{
    return spans.simultaneousNamesakes();
}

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

// The runs under the names the list gives their surnames: the list's spelling for a surname it
// holds (case and ё aside), the pupil's surname for one the teacher merged, so that the tables
// count a pupil once however it was typed. Surnames the list does not know stay as typed.
QList<RunRecord> runsByListedNames(const ClassList& list, QList<RunRecord> runs);
