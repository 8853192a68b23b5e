#pragma once

#include <QTime>
#include <QtGlobal>

// The local time of day now, in the time zone the system has at this moment: a change of the zone
// or of summer time while the trainer runs shows in the next second's lines.
QTime localTimeOfDay();

// The local time of day at an instant given in seconds and milliseconds since 1970-01-01 UTC, by
// the same rules as localTimeOfDay().
QTime localTimeOfDayAt(qint64 seconds, int milliseconds);
