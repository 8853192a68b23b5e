// The installation key and the journal append of POSIX systems.
#include "platform/fileappend.h"
#include "platform/keyfile.h"
#include "platform/paths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

    AppendResult result{true, QString()};
    ssize_t written;
    do {
        written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        result = {false, systemErrorText(errno)};
    else if (written != bytes.size())
        result = {false, systemErrorText(ENOSPC)}; // a short write on a regular file: no room left

    if (::close(fd) != 0 && result.ok)
        result = {false, systemErrorText(errno)};
    return result;
}
