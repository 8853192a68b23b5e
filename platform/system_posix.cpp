// The installation key and the journal append of POSIX systems.
#include "platform/fileappend.h"
#include "platform/keyfile.h"
#include "platform/paths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Waits a bounded time for the other writers' lock: it is held for one line only, so a writer
// that keeps it longer is stuck, and the line is appended without the lock rather than not at all.
bool lockForLine(int fd)
{
    constexpr int kTries = 20000; // 50 us apart: one second at most
    for (int i = 0; i < kTries; ++i) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        ::usleep(50);
    }
    return false;
}

// CR LF when the file's last line was cut short (a writer killed inside its append, a disk that
// filled up), so that the next line does not continue the fragment and become unreadable too.
// The end is read through a second descriptor, so the append itself still needs write access
// only; a journal that pupils may append to but not read gets no look.
QByteArray lineBreakNeeded(const QByteArray& native, const struct stat& appended)
{
    if (!S_ISREG(appended.st_mode) || appended.st_size == 0)
        return {};
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat info;
    char last = 0;
    const bool same =
        ::fstat(fd, &info) == 0 && info.st_dev == appended.st_dev && info.st_ino == appended.st_ino;
    const bool gotLast = same && ::pread(fd, &last, 1, appended.st_size - 1) == 1;
    ::close(fd);
    if (!gotLast || last == '\n')
        return {};
    return last == '\r' ? QByteArray("\n") : QByteArray("\r\n");
}

} // namespace

const QChar kPathSeparator = QLatin1Char('/');

std::unique_ptr<InstallKeyStore> createSystemInstallKeyStore()
{
    return std::make_unique<KeyFile>(QString::fromUtf8(BRELION_INSTALL_KEY));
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
    // same file never split each other's lines; 0666 lets the umask decide who may append.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return {false, systemErrorText(errno)};

    // The lock keeps the other writers' appends out while this one looks at the end of the file:
    // a write in progress may show a line that is only half there yet. The size is taken under it.
    QByteArray line = bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && lockForLine(fd) &&
        ::fstat(fd, &info) == 0)
        line.prepend(lineBreakNeeded(native, info));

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
