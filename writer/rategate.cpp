/*
 * Admits an event if a token bucket, refilled by the time passed, still holds a whole token. admit
 * locks the account's file, reads tokens and last time from it, lets take charge them and writes
 * them back; without the file, m_tokens and m_last serve.
 */
#include "writer/rategate.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

RateGate::RateGate(QString folder, uid_t account, Budget budget)
    : m_path(folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QString::number(account)),
      m_budget(budget), m_tokens(budget.burst)
{
}

bool RateGate::take(double& tokens, double& last, double now) const
{
    if (last > 0 && now > last)
        tokens = std::min(m_budget.burst, tokens + (now - last) * m_budget.perSecond);
    // Holding the latest time seen keeps a clock that was set back from refilling the same stretch
    // twice.
    last = std::max(last, now);
    if (tokens < 1)
        return false;
    tokens -= 1;
    return true;
}

bool RateGate::admit(double now)
{
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = m_path.isEmpty()
                       ? -1
                       : ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        if (fd >= 0)
            ::close(fd);
        return take(m_tokens, m_last, now);
    }
    char text[64] = {};
    // The lock lasts from this read to the close, so another writer cannot charge the same token.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    double tokens = m_budget.burst;
    double last = 0;
    // A file that does not read as a bucket (new, cut short) starts full.
    if (n <= 0 || std::sscanf(text, "%lf %lf", &tokens, &last) != 2 || !(tokens >= 0) ||
        !(tokens <= m_budget.burst)) {
        tokens = m_budget.burst;
        last = 0;
    }
    const bool admitted = take(tokens, last, now);
    const int size = std::snprintf(text, sizeof text, "%.3f %.3f\n", tokens, last);
    if (size > 0 && ::ftruncate(fd, 0) == 0)
        (void)::pwrite(fd, text, static_cast<size_t>(size), 0);
    ::close(fd);
    return admitted;
}
