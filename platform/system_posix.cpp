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
QByteArray lineBreakNeeded(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return {};
    char last = 0;
    if (::pread(fd, &last, 1, info.st_size - 1) != 1 || last == '\n')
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
    // Reading is asked for only to look at the last byte; a journal that may only be appended
    // to is appended to without that look.
    constexpr int kFlags = O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(native.constData(), O_RDWR | kFlags, 0666);
    const bool readable = fd >= 0;
    if (!readable && errno == EACCES)
        fd = ::open(native.constData(), O_WRONLY | kFlags, 0666);
    if (fd < 0)
        return {false, systemErrorText(errno)};

    // The lock keeps the other writers' appends out while this one looks at the end of the file:
    // a write in progress may show a line that is only half there yet.
    QByteArray line = bytes;
    if (readable && lockForLine(fd))
        line.prepend(lineBreakNeeded(fd));

    AppendResult result{true, QString()};
    ssize_t written;
    do {
        written = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        result = {false, systemErrorText(errno)};
    else if (written != line.size())
        result = {false, systemErrorText(ENOSPC)}; // a short write on a regular file: no room left

    if (::close(fd) != 0 && result.ok)
        result = {false, systemErrorText(errno)};
    return result;
}
