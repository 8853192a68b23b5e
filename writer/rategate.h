#pragma once

#include <QString>

#include <sys/types.h>

// How much one account may write, over all of its writers at once: a bucket of lines that
// refills at a steady pace. A lesson writes a few lines a minute; a pupil's loop that starts
// writers by the hundred meets the same bucket as his one trainer. The bucket lives in a small
// file per account in a folder only the writers' group can enter; where that folder cannot be
// used, each writer keeps a bucket of its own.
class RateGate final
{
public:
    struct Budget
    {
        double burst;     // lines an account may write at once
        double perSecond; // lines that come back every second
    };
    // Enough for the busiest lesson: an exercise writes four journal and two record lines.
    static constexpr Budget kLesson{300, 1};

    RateGate(QString folder, uid_t account, Budget budget = kLesson);

    // Takes one line from the bucket at the time given (seconds since the epoch); false when it
    // is empty.
    bool admit(double now);

private:
    bool take(double& tokens, double& last, double now) const;

    QString m_path;
    Budget m_budget;
    double m_tokens;
    double m_last = 0;
};
