#pragma once

#include <QTime>

// The local time of day. The journal takes it from here so that tests can set it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QTime currentTime() const = 0;
};

class SystemClock final : public Clock
{
public:
    QTime currentTime() const override { return QTime::currentTime(); }
};
