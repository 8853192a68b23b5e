#include "teacher/gradebook.h"

#include "teacher/classroll.h"
#include "teacher/classsummary.h"

#include <QSet>

#include <algorithm>
#include <cmath>

QString markRuleText(MarkRule rule)
{
    switch (rule) {
    case MarkRule::Last:
        return QStringLiteral("последняя оценка за урок");
    case MarkRule::Best:
        return QStringLiteral("лучшая оценка за урок");
    case MarkRule::FirstPerVariant:
        return QStringLiteral("средняя первых попыток каждого варианта, повторы не в счёт");
    }
    return {};
}

int markOf(const QList<std::pair<QString, int>>& gradesByVariant, MarkRule rule)
{
    if (gradesByVariant.isEmpty())
        return 0;
    switch (rule) {
    case MarkRule::Last:
        return gradesByVariant.last().second;
    case MarkRule::Best:
        return std::max_element(gradesByVariant.cbegin(), gradesByVariant.cend(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->second;
    case MarkRule::FirstPerVariant: {
        QSet<QString> seen;
        int sum = 0;
        int count = 0;
        for (const auto& [variant, grade] : gradesByVariant) {
            if (seen.contains(variant))
                continue;
            seen.insert(variant);
            sum += grade;
            ++count;
        }
        // Half up in whole numbers: 2 * sum / count + 1, halved.
        return (2 * sum + count) / (2 * count);
    }
    }
    return 0;
}

namespace {

// The pupil's graded exercises in the lesson, in the order they were checked.
QList<std::pair<QString, int>> lessonGrades(const QList<const RunRecord*>& runs)
{
    QList<std::pair<QDateTime, std::pair<QString, int>>> graded;
    for (const RunRecord* run : runs) {
        for (const ExerciseRecord& e : run->exercises) {
            if (e.outcome != Outcome::Graded)
                continue;
            const QString variant = levelName(e.level) + QString::number(e.variant);
            graded.append({e.endedAt.isValid() ? e.endedAt : runStart(*run), {variant, e.grade}});
        }
    }
    std::stable_sort(graded.begin(), graded.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<std::pair<QString, int>> grades;
    for (const auto& g : graded)
        grades << g.second;
    return grades;
}

} // namespace

Gradebook makeGradebook(const ClassList& list, const QList<RunRecord>& runs,
                        const QList<Lesson>& lessons, const QString& className, MarkRule rule)
{
    Gradebook book;
    book.className = className;
    book.rule = rule;
    for (qsizetype i = 0; i < list.pupils.size(); ++i) {
        if (list.pupils[i].className == className)
            book.pupils << static_cast<int>(i);
    }
    book.marks = QList<QStringList>(book.pupils.size());
    QList<QStringList> unsureDates(book.pupils.size());
    for (const Lesson& lesson : lessons) {
        const LessonRoll roll = lessonRoll(list, runs, lesson);
        if (!roll.classes.contains(className))
            continue;
        const QString date = lesson.date.toString(QStringLiteral("dd.MM.yyyy"));
        const bool again = !book.lessons.isEmpty() && book.lessons.last().date == lesson.date;
        book.columns << (again ? QStringLiteral("%1 (урок %2)").arg(date).arg(lesson.number)
                               : date);
        book.lessons << lesson;

        // Surnames at work on two computers at once in this lesson.
        QList<RunRecord> lessonRuns;
        for (int index : lesson.runs)
            lessonRuns << runs[index];
        QSet<QString> doubled;
        for (const SimultaneousNamesake& n : simultaneousNamesakes(runSpans(lessonRuns)))
            doubled.insert(surnameKey(n.surname));

        for (qsizetype p = 0; p < book.pupils.size(); ++p) {
            const int pupil = book.pupils[p];
            QList<const RunRecord*> own;
            for (int index : lesson.runs) {
                if (pupilOfRun(list, runs[index], roll.classes) == pupil)
                    own << &runs[index];
            }
            const bool unsure =
                std::any_of(roll.unsure.cbegin(), roll.unsure.cend(),
                            [pupil](const auto& u) { return u.second.contains(pupil); });
            QString cell;
            if (unsure || (!own.isEmpty() && doubled.contains(surnameKey(own.first()->surname)))) {
                cell = kUnsureMark;
                unsureDates[p] << book.columns.last();
            } else if (own.isEmpty()) {
                cell = roll.absent.contains(pupil) ? kAbsentMark : QString();
            } else if (const int mark = markOf(lessonGrades(own), rule); mark > 0) {
                cell = QString::number(mark);
            }
            book.marks[p] << cell;
        }
    }
    for (qsizetype p = 0; p < book.pupils.size(); ++p) {
        const ClassPupil& who = list.pupils[book.pupils[p]];
        if (!unsureDates[p].isEmpty())
            book.notes << QStringLiteral("%1: под фамилией «%2» работали двое (%3), оценку "
                                         "поставьте сами")
                              .arg(who.fullName(), who.surname,
                                   unsureDates[p].join(QStringLiteral(", ")));
    }
    return book;
}

QByteArray gradebookCsv(const Gradebook& book, const ClassList& list)
{
    QByteArray bytes = "\xEF\xBB\xBF";
    bytes += spreadsheetCsvLine(
        {QStringLiteral("Класс %1; оценка: %2").arg(book.className, markRuleText(book.rule))});
    bytes += spreadsheetCsvLine(QStringList{QStringLiteral("№"), QStringLiteral("Ученик")} +
                                book.columns);
    for (qsizetype p = 0; p < book.pupils.size(); ++p)
        bytes += spreadsheetCsvLine(
            QStringList{QString::number(p + 1), list.pupils[book.pupils[p]].fullName()} +
            book.marks[p]);
    for (const QString& note : book.notes)
        bytes += spreadsheetCsvLine({note});
    return bytes;
}
