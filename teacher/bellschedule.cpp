/*
 * Turns the day's bells into text and back, and finds the lesson that a time belongs to. Loading
 * takes the first existing path, reads its text and hands it to the parser, which checks one line
 * at a time; saving writes the same line format, so what is saved can be read again. A parsed
 * schedule holds at least one lesson, each ending after it starts and none overlapping the one
 * before. The lookup by time relies on that order.
 */
#include "teacher/bellschedule.h"

#include "teacher/teacherfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kFileName = QStringLiteral("bells.txt");

QTime readTime(const QString& text)
{
    return QTime::fromString(text, QStringLiteral("H:mm"));
}

} // namespace

// The end is exclusive: with the default bells 9:14 gives 1, while 9:15 and 9:20 both give 2, as
// the second lesson is the first whose end (10:10) is still ahead.
int BellSchedule::lessonAt(QTime time) const
{
    for (qsizetype i = 0; i < lessons.size(); ++i) {
        if (time < lessons[i].end)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

BellSchedule defaultBellSchedule()
{
    // clang-format off
    return {{{QTime(8, 30), QTime(9, 15)},
             {QTime(9, 25), QTime(10, 10)},
             {QTime(10, 30), QTime(11, 15)},
             {QTime(11, 35), QTime(12, 20)},
             {QTime(12, 30), QTime(13, 15)},
             {QTime(13, 25), QTime(14, 10)},
             {QTime(14, 20), QTime(15, 5)},
             {QTime(15, 15), QTime(16, 0)}}};
    // clang-format on
}

bool parseBellSchedule(const QString& text, BellSchedule& schedule, QString& errorText)
{
    static const QRegularExpression lessonLine(
        QStringLiteral("^(\\d{1,2}:\\d\\d)\\s*[-–—]\\s*(\\d{1,2}:\\d\\d)$"));
    BellSchedule read;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        // Blank and comment lines are counted too, so the number is the line's place in the whole
        // text.
        const QString where = QStringLiteral("строка %1: ").arg(i + 1);
        const QRegularExpressionMatch match = lessonLine.match(line);
        const BellLesson lesson{readTime(match.captured(1)), readTime(match.captured(2))};
        // The pattern checks only the shape: "25:00-26:00" matches it, and it is the invalid QTime
        // that gets it refused.
        if (!match.hasMatch() || !lesson.start.isValid() || !lesson.end.isValid()) {
            errorText = where + QStringLiteral("ожидается урок в виде «8:30-9:15»");
            return false;
        }
        if (lesson.end <= lesson.start) {
            errorText = where + QStringLiteral("урок кончается не позже, чем начинается");
            return false;
        }
        // A lesson may start at the very minute the previous one ends; only an earlier start is
        // refused.
        if (!read.lessons.isEmpty() && lesson.start < read.lessons.last().end) {
            errorText = where + QStringLiteral("урок начинается раньше конца предыдущего");
            return false;
        }
        read.lessons.append(lesson);
    }
    if (read.lessons.isEmpty()) {
        errorText = QStringLiteral("в расписании нет ни одного урока");
        return false;
    }
    // Assigned only after the whole text has passed, so on failure the caller's schedule is left
    // as it was.
    schedule = read;
    return true;
}

QString bellScheduleText(const BellSchedule& schedule)
{
    QString text = QStringLiteral("# Расписание звонков: один урок в строке, начало-конец\n");
    for (const BellLesson& lesson : schedule.lessons) {
        text += lesson.start.toString(QStringLiteral("H:mm")) + QLatin1Char('-') +
                lesson.end.toString(QStringLiteral("H:mm")) + QLatin1Char('\n');
    }
    return text;
}

QString teacherBellSchedulePath()
{
    return teacherFilePath(kFileName);
}

QStringList bellSchedulePaths(const QString& installDir)
{
    return teacherFilePaths(kFileName, installDir);
}

// The first existing file decides alone: if it cannot be opened or parsed, the later paths are not
// tried and the default is returned. errorText is written only on such a failure, so it must be
// empty beforehand if the caller tells the cases apart by it.
BellSchedule loadBellSchedule(const QStringList& paths, QString& errorText)
{
    for (const QString& path : paths) {
        QFile file(path);
        if (!QFileInfo(path).isFile())
            continue;
        BellSchedule schedule;
        if (!file.open(QIODevice::ReadOnly)) {
            errorText = QStringLiteral("%1: %2").arg(path, file.errorString());
        } else if (!parseBellSchedule(QString::fromUtf8(file.read(1 << 16)), schedule, errorText)) {
            // Both values go into one arg() call, so a "%2" inside the path is not taken for a
            // placeholder.
            errorText = QStringLiteral("%1: %2").arg(path, errorText);
        } else {
            return schedule;
        }
        return defaultBellSchedule();
    }
    return defaultBellSchedule();
}

// QSaveFile replaces the old file only in commit(), so a failed open or write leaves the previous
// schedule in place. A folder that could not be made shows up as a failed open.
bool saveBellSchedule(const QString& path, const BellSchedule& schedule, QString& errorText)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bellScheduleText(schedule).toUtf8()) < 0 ||
        !file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}
