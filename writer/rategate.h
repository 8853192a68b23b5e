#pragma once

#include <QString>

#include <sys/types.h>

// How much one account may write, over all of its writers at once: a bucket of events that
// refills at a steady pace. A lesson writes a few lines a minute; a pupil's loop that starts
// writers by the hundred meets the same bucket as his one trainer. The bucket lives in a small
// file per account in a folder only the writers' group can enter; where that folder cannot be
// used, each writer keeps a bucket of its own.
class RateGate final
{
public:
    struct Budget
    {
        double burst;     // events an account may write at once
        double perSecond; // events that come back every second
    };
    // Enough for the busiest lesson: an exercise is two events (its start and its end), each of
    // two journal lines and a record line; a pupil rarely does one in less than ten seconds.
    static constexpr Budget kLesson{200, 0.5};

    RateGate(QString folder, uid_t account, Budget budget = kLesson);

    // Takes one event from the bucket at the time given (seconds since the epoch); false when it
    // is empty.
    bool admit(double now);

private:
    bool take(double& tokens, double& last, double now) const;

    QString m_path;
    Budget m_budget;
    double m_tokens;
    double m_last = 0;
};
