#include "app/clock.h"

#include "platform/localtime.h"

QTime SystemClock::currentTime() const
{
    return localTimeOfDay();
}
