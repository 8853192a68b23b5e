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
#include <sys/stat.h>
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
QByteArray lineBreakNeeded(int fd, off_t end)
{
    constexpr int kLooks = 5;
    constexpr useconds_t kSettleUs = 2000;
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

QString installedRecordWriter()
{
    return setgidProgramAt(QString::fromUtf8(BRELION_RECORD_WRITER));
}

QString setgidProgramAt(const QString& path)
{
    struct stat info
    {
    };
    // Only the package makes it setgid; a copy laid out by hand has no group to write as.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode) || (info.st_mode & S_ISGID) == 0)
        return {};
    return path;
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

namespace {

AppendResult appendLine(const QString& path, const QByteArray& bytes, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return {false, systemErrorText(EINVAL)};

    // O_APPEND makes the kernel place the whole write at the end, so concurrent writers of the
    // same file never split each other's lines; 0666 lets the umask decide who may append. One
    // descriptor both looks at the end and appends. A journal that pupils may append to but not
    // read is opened for writing only and gets no look.
    // Where pupils can write to the folder, one of them may plant a link in the journal's place
    // (the append would land in the victim's own file) or a FIFO (the open or the write would
    // wait for a reader for ever): links are not followed, the open never waits, and only a
    // regular file is written to.
    const int flags = O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
    bool readable = true;
    int fd = ::open(native.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = ::open(native.constData(), O_WRONLY | flags, 0666);
    }
    if (fd < 0)
        return {false, systemErrorText(errno)};
    // The lock keeps the other writers' appends out while this one looks at the end of the file:
    // a write in progress may show a line that is only half there yet.
    const bool look = readable && lockForLine(fd);
    // Of what a pupil can make, only a regular file can seek: a FIFO or a socket cannot (a
    // directory does not open for writing, a device node needs root). The seek that finds the end
    // tells it at a tenth of the cost of an fstat.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        const int error = errno;
        ::close(fd);
        return {false, systemErrorText(error)};
    }
    QByteArray line = bytes;
    if (look)
        line.prepend(lineBreakNeeded(fd, end));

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

} // namespace

AppendResult appendToFile(const QString& path, const QByteArray& bytes)
{
    return appendLine(path, bytes, true);
}

AppendResult appendToExistingFile(const QString& path, const QByteArray& bytes)
{
    return appendLine(path, bytes, false);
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
    return {local.tm_hour,    local.tm_min,  std::min(local.tm_sec, 59),
            milliseconds,     true,          local.tm_year + 1900,
            local.tm_mon + 1, local.tm_mday, static_cast<int>(local.tm_gmtoff)};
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
