#pragma once

#include "journal/level.h"
#include "teacher/classlist.h"
#include "teacher/lessons.h"

#include <QList>
#include <QString>

#include <array>

// How pupils go on across lessons: each lesson's mean grade, which levels they have passed (a 3
// or better at least once), and whether their grades are rising.
enum class Trend
{
    Unknown, // fewer than two lessons with grades
    Rising,
    Steady,
    Falling,
};

QString trendText(Trend trend); // "растёт", "ровно", "падает", ""

struct PupilProgress
{
    QString name;              // from the class list, else the surname as typed
    QList<double> lessonMeans; // per lesson of the progress; 0 for no grade in it
    std::array<bool, kLevelCount> passed{};
    Trend trend = Trend::Unknown;
};

struct ClassProgress
{
    QList<Lesson> lessons;    // earliest first
    QList<double> classMeans; // per lesson: the mean of all its grades; 0 for none
    QList<PupilProgress> pupils;
};

// The later half of a pupil's lessons against the earlier half: half a grade up is rising, half
// a grade down falling.
Trend trendOf(const QList<double>& lessonMeans);

// lessons as lessonsOf gave them for runs. With a class named and a list, that class's pupils in
// list order, those who never came included; otherwise every surname of the runs, in Russian
// alphabetical order.
ClassProgress progressOf(const QList<RunRecord>& runs, const QList<Lesson>& lessons,
                         const ClassList& list, const QString& className);
