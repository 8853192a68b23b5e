#pragma once

// A local time of day, as the system gives it; not valid when the system could not tell it. The
// date and the offset from UTC come from the same look at the zone, so that the run record can
// write the whole instant without asking the zone again.
struct LocalTimeOfDay
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool valid = false;
    int year = 0;
    int month = 0;
    int day = 0;
    int utcOffsetSeconds = 0; // local time minus UTC
};

// The local time of day now, in the time zone the system has at this moment: a change of the zone
// or of summer time while the trainer runs shows in the next second's lines.
LocalTimeOfDay localTimeOfDay();

// The local time of day at an instant given in seconds and milliseconds since 1970-01-01 UTC, by
// the same rules as localTimeOfDay().
LocalTimeOfDay localTimeOfDayAt(long long seconds, int milliseconds);
