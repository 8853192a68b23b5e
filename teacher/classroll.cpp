#include "teacher/classroll.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QList<RunSpan> runSpans(const QList<RunRecord>& runs)
{
    QList<RunSpan> spans;
    for (const RunRecord& run : runs) {
        if (run.hasSurname)
            spans.append({run.surname, run.computer, runStart(run), runEnd(run)});
    }
    return spans;
}

QList<SimultaneousNamesake> simultaneousNamesakes(const QList<RunSpan>& spans)
{
    QHash<QString, QList<const RunSpan*>> bySurname;
    QStringList order;
    for (const RunSpan& span : spans) {
        if (span.computer.isEmpty() || !span.start.isValid() || !span.end.isValid())
            continue;
        const QString key = surnameKey(span.surname);
        if (!bySurname.contains(key))
            order << key;
        bySurname[key].append(&span);
    }
    QList<SimultaneousNamesake> found;
    for (const QString& key : order) {
        QList<const RunSpan*> runs = bySurname.value(key);
        std::sort(runs.begin(), runs.end(),
                  [](const RunSpan* a, const RunSpan* b) { return a->start < b->start; });
        QSet<QString> computers;
        QDateTime first;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            for (qsizetype j = i + 1; j < runs.size() && runs[j]->start < runs[i]->end; ++j) {
                if (runs[j]->computer == runs[i]->computer)
                    continue;
                computers << runs[i]->computer << runs[j]->computer;
                if (!first.isValid() || runs[j]->start < first)
                    first = runs[j]->start;
            }
        }
        if (computers.isEmpty())
            continue;
        QStringList sorted(computers.cbegin(), computers.cend());
        sorted.sort();
        found.append({runs.first()->surname, sorted, first});
    }
    return found;
}

QString namesakeMark()
{
    return QStringLiteral("×2");
}

void markNamesakes(ClassSummary& summary, const QList<SimultaneousNamesake>& namesakes)
{
    for (PupilSummary& pupil : summary.pupils) {
        for (const SimultaneousNamesake& namesake : namesakes) {
            if (!pupil.hasSurname || surnameKey(pupil.surname) != surnameKey(namesake.surname))
                continue;
            pupil.namesakeNote =
                QStringLiteral("«%1» — под этой фамилией в %2 одновременно работали на разных "
                               "компьютерах (%3): похоже, это разные ученики, а их задания сложены "
                               "в одну строку")
                    .arg(namesakeMark(), namesake.start.toString(QStringLiteral("dd.MM.yyyy H:mm")),
                         namesake.computers.join(QStringLiteral(", ")));
        }
    }
}

int pupilOfRun(const ClassList& list, const RunRecord& run, const QStringList& classes)
{
    if (!run.hasSurname)
        return -1;
    QList<int> pupils = matchSurname(list, run.surname).pupils;
    if (pupils.size() > 1 && !classes.isEmpty()) {
        QList<int> inClass;
        for (int pupil : pupils) {
            if (classes.contains(list.pupils[pupil].className))
                inClass << pupil;
        }
        if (!inClass.isEmpty())
            pupils = inClass;
    }
    return pupils.size() == 1 ? pupils.first() : -1;
}

namespace {

// The classes of a lesson's pupils, by how many of each took part.
QStringList classesOf(const ClassList& list, const QList<RunRecord>& runs, const Lesson& lesson)
{
    QHash<QString, QSet<int>> byClass;
    for (int index : lesson.runs) {
        const RunRecord& run = runs[index];
        if (!run.hasSurname)
            continue;
        // Every pupil a surname can be counts for their class: the class is what decides.
        for (int pupil : matchSurname(list, run.surname).pupils)
            byClass[list.pupils[pupil].className].insert(pupil);
    }
    QHash<QString, int> size;
    for (const ClassPupil& pupil : list.pupils)
        ++size[pupil.className];
    QStringList names = byClass.keys();
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const qsizetype x = byClass[a].size();
        const qsizetype y = byClass[b].size();
        return x != y ? x > y : list.classNames().indexOf(a) < list.classNames().indexOf(b);
    });
    QStringList classes;
    for (const QString& name : names) {
        const qsizetype count = byClass[name].size();
        if (classes.isEmpty() ||
            (count * 2 >= byClass[names.first()].size() && count * 4 >= size[name]))
            classes << name;
    }
    return classes;
}

} // namespace

LessonRoll lessonRoll(const ClassList& list, const QList<RunRecord>& runs, const Lesson& lesson)
{
    LessonRoll roll;
    roll.classes = classesOf(list, runs, lesson);
    QSet<int> present;
    for (int index : lesson.runs) {
        const RunRecord& run = runs[index];
        if (!run.hasSurname)
            continue;
        const int pupil = pupilOfRun(list, run, roll.classes);
        if (pupil >= 0) {
            present.insert(pupil);
            continue;
        }
        const SurnameMatch match = matchSurname(list, run.surname);
        if (match.pupils.isEmpty()) {
            if (!roll.unlisted.contains(run.surname))
                roll.unlisted << run.surname;
        } else if (std::none_of(roll.unsure.cbegin(), roll.unsure.cend(),
                                [&](const auto& u) { return u.first == run.surname; })) {
            roll.unsure.append({run.surname, match.pupils});
        }
    }
    for (qsizetype i = 0; i < list.pupils.size(); ++i) {
        const int pupil = static_cast<int>(i);
        if (present.contains(pupil))
            roll.present << pupil;
        else if (roll.classes.contains(list.pupils[i].className))
            roll.absent << pupil;
    }
    // A namesake who may have come is not called absent.
    for (const auto& [surname, pupils] : roll.unsure) {
        for (int pupil : pupils)
            roll.absent.removeAll(pupil);
    }
    return roll;
}

void nameLessonClasses(QList<Lesson>& lessons, const QList<RunRecord>& runs, const ClassList& list)
{
    for (Lesson& lesson : lessons)
        lesson.classes = list.pupils.isEmpty() ? QStringList() : classesOf(list, runs, lesson);
}
