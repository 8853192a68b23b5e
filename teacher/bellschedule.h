#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The school's bells: the lessons of a day, each with its start and end, earliest first. A day's
// runs are split into lessons by them, not by pauses between runs: Russian breaks of 10 to 20
// minutes are shorter than any pause that could tell two classes apart.
struct BellLesson
{
    QTime start;
    QTime end;
    bool operator==(const BellLesson&) const = default;
};

struct BellSchedule
{
    QList<BellLesson> lessons;
    bool operator==(const BellSchedule&) const = default;

    // The number (from 1) of the lesson a run signed in at time belongs to: the first lesson that
    // has not ended by then, so that a pupil who signs in during a break, or before the first
    // bell, counts in the lesson that follows. 0 after the last lesson has ended.
    int lessonAt(QTime time) const;
};

// A day of a Russian school's first shift: 45-minute lessons from 8:30, breaks of 10 and 20
// minutes (the two long ones after the second and third lessons, for the canteen).
BellSchedule defaultBellSchedule();

// The schedule as its file holds it: one lesson a line, "8:30-9:15" (or with "–"), in order;
// empty lines and lines from '#' on are left out. False, with the line and what is wrong in
// errorText, when a line does not read or a lesson does not end before the next one starts.
bool parseBellSchedule(const QString& text, BellSchedule& schedule, QString& errorText);
QString bellScheduleText(const BellSchedule& schedule);

// Where the schedule is kept: the teacher's own file first (written by the window), then the
// installation's, which an administrator may lay out for every teacher of the school.
QString teacherBellSchedulePath();
QStringList bellSchedulePaths(const QString& installDir);

// The first of the files that exists, or the default when none does. A file that exists but
// does not read gives the default too, with the reason in errorText.
BellSchedule loadBellSchedule(const QStringList& paths, QString& errorText);
bool saveBellSchedule(const QString& path, const BellSchedule& schedule, QString& errorText);
