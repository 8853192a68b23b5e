/*
 * Turns runs grouped into lessons into mean grades per lesson, for a class and for its pupils.
 * progressOf first fixes one row per pupil and a key to find it by, then goes through the lessons
 * in order, adding one mean for each to the class and to every row, and last has trendOf judge
 * each row. A mean of 0 stands for no grades throughout, and trendOf passes over it.
 */
#include "teacher/progress.h"

#include "teacher/classroll.h"

#include <QCollator>
#include <QHash>

QString trendText(Trend trend)
{
    switch (trend) {
    case Trend::Unknown:
        return {};
    case Trend::Rising:
        return QStringLiteral("растёт");
    case Trend::Steady:
        return QStringLiteral("ровно");
    case Trend::Falling:
        return QStringLiteral("падает");
    }
    return {};
}

Trend trendOf(const QList<double>& lessonMeans)
{
    QList<double> graded;
    for (double mean : lessonMeans) {
        if (mean > 0)
            graded << mean;
    }
    if (graded.size() < 2)
        return Trend::Unknown;
    // At least 1, since two means are present by now, so neither average divides by zero. Means of
    // 3, 0, 4, 5 leave 3, 4, 5: half is 1, and 5 - 3 = 2 gives Rising.
    const qsizetype half = graded.size() / 2;
    const auto average = [](const QList<double>& values) {
        double sum = 0;
        for (double v : values)
            sum += v;
        return sum / static_cast<double>(values.size());
    };
    // With an odd count the middle lesson belongs to neither half.
    const double change = average(graded.mid(graded.size() - half)) - average(graded.mid(0, half));
    return change >= 0.5 ? Trend::Rising : change <= -0.5 ? Trend::Falling : Trend::Steady;
}

ClassProgress progressOf(const QList<RunRecord>& runs, const QList<Lesson>& lessons,
                         const ClassList& list, const QString& className)
{
    ClassProgress progress;
    progress.lessons = lessons;
    const bool byList = !className.isEmpty() && !list.pupils.isEmpty();
    QHash<QString, qsizetype> rowOf; // a list index or a surname as the key
    if (byList) {
        for (qsizetype i = 0; i < list.pupils.size(); ++i) {
            if (list.pupils[i].className != className)
                continue;
            // The key is the index in the whole list, not the place within the class, since the
            // result of pupilOfRun is looked up under it below.
            rowOf.insert(QString::number(i), progress.pupils.size());
            progress.pupils.append({list.pupils[i].fullName(), {}, {}, Trend::Unknown});
        }
    } else {
        QStringList surnames;
        for (const Lesson& lesson : lessons) {
            for (int index : lesson.runs) {
                if (runs[index].hasSurname && !surnames.contains(runs[index].surname))
                    surnames << runs[index].surname;
            }
        }
        QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
        std::sort(surnames.begin(), surnames.end(), collator);
        for (const QString& surname : surnames) {
            rowOf.insert(surname, progress.pupils.size());
            progress.pupils.append({surname, {}, {}, Trend::Unknown});
        }
    }
    for (const Lesson& lesson : lessons) {
        const QStringList classes = byList ? lessonRoll(list, runs, lesson).classes : QStringList();
        QList<QList<int>> grades(progress.pupils.size());
        QList<int> all;
        for (int index : lesson.runs) {
            const RunRecord& run = runs[index];
            const QString key = byList ? QString::number(pupilOfRun(list, run, classes))
                                       : (run.hasSurname ? run.surname : QString());
            const auto row = rowOf.constFind(key);
            for (const ExerciseRecord& e : run.exercises) {
                if (e.outcome != Outcome::Graded)
                    continue;
                // A run that matches no row counts nowhere, not even towards the class mean.
                if (row == rowOf.cend())
                    continue;
                grades[*row] << e.grade;
                // The class mean weighs grades, not pupils: 5, 5, 5 from one and 2 from another
                // make 4.25, not 3.5.
                all << e.grade;
                if (e.grade >= 3)
                    progress.pupils[*row].passed[levelIndex(e.level)] = true;
            }
        }
        const auto mean = [](const QList<int>& values) {
            double sum = 0;
            for (int v : values)
                sum += v;
            return values.isEmpty() ? 0.0 : sum / static_cast<double>(values.size());
        };
        // Every row gets an entry even for a lesson it has no grades in, so that lessonMeans,
        // classMeans and lessons share one index.
        progress.classMeans << mean(all);
        for (qsizetype p = 0; p < progress.pupils.size(); ++p)
            progress.pupils[p].lessonMeans << mean(grades[p]);
    }
    for (PupilProgress& pupil : progress.pupils)
        pupil.trend = trendOf(pupil.lessonMeans);
    return progress;
}
