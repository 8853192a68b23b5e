// The installation key, the journal append and the place of Qt's translations on POSIX systems.
#include "platform/console.h"
#include "platform/fileappend.h"
#include "platform/keyfile.h"
#include "platform/localtime.h"
#include "platform/paths.h"

#include <QFile>
#include <QLibraryInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Waits a bounded time for the other writers' lock. A trainer holds it for one line, a few
// microseconds; anything that holds it longer (a stuck writer, a pupil's own program) must not
// stall the lesson, so after kLockWaitNs the line goes ahead without the lock.
bool lockForLine(int fd)
{
    constexpr long long kLockWaitNs = 50'000'000;
    timespec start{};
    for (bool first = true;; first = false) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (first)
            start = now;
        const long long waited =
            (now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec);
        if (waited >= kLockWaitNs)
            return false;
        ::usleep(50);
    }
}

// CR LF when the file's last line was cut short (a writer killed inside its append, a disk that
// filled up), so that the next line does not continue the fragment and become unreadable too.
// Called under the lock, with the file's end where this line's write will land. A writer that
// waited too long for the lock appends without it, and the end of its line may not be there yet
// (the system shows a write that crosses a page as it copies it), so a last byte other than LF
// counts as a cut line only when the file has stopped growing; a line still arriving is left be.
QByteArray lineBreakNeeded(int fd)
{
    constexpr int kLooks = 5;
    constexpr useconds_t kSettleUs = 2000;
    off_t end = ::lseek(fd, 0, SEEK_END);
    for (int look = 0; look < kLooks; ++look) {
        char last = 0;
        if (end <= 0 || ::pread(fd, &last, 1, end - 1) != 1 || last == '\n')
            return {};
        ::usleep(kSettleUs);
        const off_t now = ::lseek(fd, 0, SEEK_END);
        if (now == end)
            return last == '\r' ? QByteArray("\n") : QByteArray("\r\n");
        end = now;
    }
    return {};
}

// Zone rules are reloaded once a second: often enough for an administrator's change of the zone
// to show in the next lines, rarely enough that a burst of lines does not pay for it each time.
// Summer time needs no reload: the rules already hold its dates.
std::atomic<long long> g_zoneCheckedAt{std::numeric_limits<long long>::min()};

} // namespace

const QChar kPathSeparator = QLatin1Char('/');

std::unique_ptr<InstallKeyStore> createSystemInstallKeyStore()
{
    return std::make_unique<KeyFile>(QString::fromUtf8(BRELION_INSTALL_KEY));
}

QString qtTranslationsDir()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QString shippedDocumentPath(const QString& installedPath)
{
    return installedPath;
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

AppendResult appendToFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return {false, systemErrorText(EINVAL)};

    // O_APPEND makes the kernel place the whole write at the end, so concurrent writers of the
    // same file never split each other's lines; 0666 lets the umask decide who may append. One
    // descriptor both looks at the end and appends. A journal that pupils may append to but not
    // read is opened for writing only and gets no look.
    constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC;
    bool readable = true;
    int fd = ::open(native.constData(), O_RDWR | kFlags, 0666);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(native.constData(), O_WRONLY | kFlags, 0666);
    }
    if (fd < 0)
        return {false, systemErrorText(errno)};

    // The lock keeps the other writers' appends out while this one looks at the end of the file:
    // a write in progress may show a line that is only half there yet.
    QByteArray line = bytes;
    if (readable && lockForLine(fd))
        line.prepend(lineBreakNeeded(fd));

    AppendResult result{true, QString()};
    // One write holds the whole line. Only a file that cannot take it all (a full disk, a size
    // limit) writes less; writing the rest then makes the system name the cause in its own words.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t written =
            ::write(fd, line.constData() + done, static_cast<size_t>(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            result = {false, systemErrorText(written < 0 ? errno : ENOSPC)};
            break;
        }
        done += written;
    }

    if (::close(fd) != 0 && result.ok)
        result = {false, systemErrorText(errno)};
    return result;
}

LocalTimeOfDay localTimeOfDayAt(long long seconds, int milliseconds)
{
    if (g_zoneCheckedAt.exchange(seconds) != seconds)
        ::tzset();
    const time_t at = static_cast<time_t>(seconds);
    struct tm local
    {
    };
    if (::localtime_r(&at, &local) == nullptr)
        return {};
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), milliseconds, true};
}

LocalTimeOfDay localTimeOfDay()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return localTimeOfDayAt(now.tv_sec, static_cast<int>(now.tv_nsec / 1'000'000));
}

void keepStandardStreamsBinary()
{
    // POSIX streams carry bytes as written.
}

void useStartingConsole()
{
    // A program always keeps the terminal or the redirection it was started with.
}
