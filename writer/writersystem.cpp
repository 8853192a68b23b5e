/*
 * Puts a freshly started process into a known state and gathers the facts about its key, caller
 * and machine. The functions share no variables, but settleProcess changes the whole process and
 * closes every descriptor from 3 up, so it has to run before anything opens a file that must stay
 * open. The two checks report failure as non-empty text, readRecordKey as nullopt with the text in
 * why, and computerName as an empty string.
 */
#include "writer/writersystem.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr qsizetype kKeySize = 32;

QString systemWords(int code)
{
    return QString::fromUtf8(std::strerror(code));
}

// The map of a process that sees the system's own ids: everything onto itself.
bool isIdentityMap(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT; // a kernel without user namespaces
    char text[256] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    // The fourth conversion succeeds only if something follows the first three numbers, so a
    // result of exactly 3 means a single range. "0 0 4294967295" passes; "0 1000 1" fails on the
    // outside id, and a map of two lines returns 4.
    unsigned long inside = 1, outside = 1, count = 0;
    char rest = 0;
    return std::sscanf(text, " %lu %lu %lu %c", &inside, &outside, &count, &rest) == 3 &&
           inside == 0 && outside == 0 && count == 4294967295UL;
}

} // namespace

QString settleProcess()
{
    ::clearenv();
    ::umask(077);
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0)
            continue;
        // open takes the lowest free number, and those below fd are already in use, so the result
        // equals fd unless the call failed.
        const int null = ::open("/dev/null", O_RDWR);
        if (null != fd)
            return QStringLiteral("нет стандартных потоков");
    }
    ::close_range(3, ~0U, 0);
    // A write cut short by a signal or a size limit would leave half a line in the class files.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{};
    // An unprivileged process can raise its soft limit up to the hard one but not beyond, so a
    // finite hard limit is refused and an infinite one lets the soft limit be lifted below.
    if (::getrlimit(RLIMIT_FSIZE, &size) != 0 || size.rlim_max != RLIM_INFINITY)
        return QStringLiteral("размер файлов ограничен");
    size.rlim_cur = RLIM_INFINITY;
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
        return QStringLiteral("размер файлов ограничен");
    return {};
}

QString namespaceMisfit()
{
    if (!isIdentityMap("/proc/self/uid_map") || !isIdentityMap("/proc/self/gid_map"))
        return QStringLiteral("программа записи журнала не работает в пространстве имён "
                              "пользователя");
    return {};
}

std::optional<QByteArray> readRecordKey(const QString& path, QString& why)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps the
    // open from waiting on a FIFO, which S_ISREG then rejects.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = QStringLiteral("ключ журнала: ") + systemWords(errno);
        return std::nullopt;
    }
    struct stat info
    {
    };
    // The spare byte exposes a file that is too long: 33 bytes or more read as 33, not 32.
    QByteArray key(kKeySize + 1, '\0');
    const bool fits = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_gid == ::getegid() && (info.st_mode & S_IRWXO) == 0;
    const ssize_t n = fits ? ::read(fd, key.data(), static_cast<size_t>(key.size())) : -1;
    ::close(fd);
    if (!fits || n != kKeySize) {
        why = QStringLiteral("ключ журнала не такой, каким его делает установка");
        return std::nullopt;
    }
    key.truncate(kKeySize);
    return key;
}

QString callerAccount()
{
    const uid_t uid = ::getuid();
    // sysconf gives -1 when it has no fixed size to suggest; 16384 is used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return QString::fromUtf8(found->pw_name);
    return QString::number(uid);
}

QString computerName()
{
    utsname names{};
    if (::uname(&names) != 0)
        return {};
    return QString::fromUtf8(names.nodename);
}

QString newRunId()
{
    QRandomGenerator* random = QRandomGenerator::system();
    // Zero padding keeps each half at 16 digits: 255 becomes 00000000000000ff.
    return QStringLiteral("%1%2")
        .arg(random->generate64(), 16, 16, QLatin1Char('0'))
        .arg(random->generate64(), 16, 16, QLatin1Char('0'));
}

double secondsNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
