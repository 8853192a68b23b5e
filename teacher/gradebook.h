#pragma once

#include "teacher/classlist.h"
#include "teacher/lessons.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Which of a pupil's grades in a lesson goes into the school's gradebook.
enum class MarkRule
{
    Last,            // the last exercise checked
    Best,            // the highest grade
    FirstPerVariant, // each variant's first check only, a repeat not counting; their mean
};

inline constexpr std::array kMarkRules{MarkRule::Last, MarkRule::Best, MarkRule::FirstPerVariant};

// "последняя оценка за урок", ...: how the mark was chosen, printed with it.
QString markRuleText(MarkRule rule);

// The cells of the gradebook.
inline const QString kAbsentMark = QStringLiteral("н");
// Two pupils may have worked under the surname: nobody can say whose the grades are.
inline const QString kUnsureMark = QStringLiteral("?");

// One class's page of the gradebook: its pupils in list order, a column per lesson it had.
struct Gradebook
{
    QString className;
    MarkRule rule = MarkRule::Last;
    QList<Lesson> lessons; // the class's lessons, earliest first
    QStringList columns;   // "21.12.2026"; "21.12.2026 (урок 3)" for a second lesson that day
    QList<int> pupils;     // indexes into the class list
    QList<QStringList> marks; // [pupil][lesson]: "5", kAbsentMark, kUnsureMark, or empty: there,
                              // but no exercise checked
    QStringList notes;        // why a cell holds kUnsureMark
};

// The mark of grades in the order they were given; 0 for none. A mean is rounded half up, as
// "4,5" is a 5 in a Russian gradebook.
int markOf(const QList<std::pair<QString, int>>& gradesByVariant, MarkRule rule);

// lessons as lessonsOf gave them for runs.
Gradebook makeGradebook(const ClassList& list, const QList<RunRecord>& runs,
                        const QList<Lesson>& lessons, const QString& className, MarkRule rule);

// For LibreOffice Calc and Excel with Russian settings: UTF-8 with a byte-order mark, ';', CR LF,
// every field quoted. The first line names the class and the rule; then "№", "Ученик" and the
// dates; a row per pupil.
QByteArray gradebookCsv(const Gradebook& book, const ClassList& list);
