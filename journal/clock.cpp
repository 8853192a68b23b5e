/*
 * Converts the platform's local time to a QTime, null when the reading is invalid.
 */
#include "journal/clock.h"

#include "platform/localtime.h"

QTime SystemClock::currentTime() const
{
    const LocalTimeOfDay now = localTimeOfDay();
    return now.valid ? QTime(now.hour, now.minute, now.second, now.millisecond) : QTime();
}
