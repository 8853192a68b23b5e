#pragma once

#include <QTime>

// The local time of day. The journal takes it from here so that tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime currentTime() const = 0;
};

// The system's local time. It asks the system directly rather than through QTime::currentTime(),
// which looks up the time zone afresh for every call; it still follows a change of the zone or of
// summer time within a second.
class SystemClock final : public Clock
{
public:
    QTime currentTime() const override;
};
