#pragma once

#include <QString>

#include <sys/types.h>

// Another process that takes a file's writers' lock and keeps it until this object goes, as a
// stuck writer or a pupil's own program might. Reading the file is all it needs.
class LockHolder final
{
public:
    explicit LockHolder(const QString& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the other process holds the lock.
    bool holding() const { return m_holding; }

    // False where the journal has no writers' lock to hold (Windows, whose append meets other
    // programs through the file's sharing mode instead).
    static bool available();

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};
