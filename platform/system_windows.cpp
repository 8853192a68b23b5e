// The installation key, the journal append and the place of Qt's translations on Windows: the Qt
// side of platform/win32.
#include "platform/console.h"
#include "platform/fileappend.h"
#include "platform/installkey.h"
#include "platform/localtime.h"
#include "platform/paths.h"

#include "appendline.h"
#include "registrykey.h"
#include "syserror.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string_view>

const QChar kPathSeparator = QLatin1Char('\\');

namespace {

// HKEY_LOCAL_MACHINE\SOFTWARE\Brelion2, opened for reading only; its default value is the
// installation folder.
class RegistryInstallKey final : public InstallKeyStore
{
public:
    // The key is opened, read and closed on each call and nothing is kept, so a change in the
    // registry shows up at the next read.
    InstallKeyValue read() const override
    {
        const win32::DefaultText value =
            win32::readDefaultText(HKEY_LOCAL_MACHINE, win32::kInstallKeyPath);
        switch (value.state) {
        case win32::DefaultText::State::NotOpenable:
            // The cause in value.error is dropped here; the caller gets a default-built
            // InstallKeyValue.
            return {};
        case win32::DefaultText::State::WrongKind:
            return {InstallKeyValue::State::WrongKind, QString(), systemErrorText(value.error)};
        case win32::DefaultText::State::Text:
            break;
        }
        // A key that exists without a default value also ends here, with an empty string, so
        // callers cannot tell a missing value from an empty one.
        return {InstallKeyValue::State::Text, QString::fromStdWString(value.text), QString()};
    }
};

} // namespace

std::unique_ptr<InstallKeyStore> createSystemInstallKeyStore()
{
    return std::make_unique<RegistryInstallKey>();
}

QString qtTranslationsDir()
{
    // Needs a living QCoreApplication, because applicationDirPath() depends on it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

QString shippedDocumentPath(const QString& installedPath)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') +
           QFileInfo(installedPath).fileName();
}

QString installedRecordWriter()
{
    // Windows has no privileged writer yet.
    return {};
}

QString setgidProgramAt(const QString&)
{
    return {};
}

QString systemErrorText(int code)
{
    // Error codes cross the Qt side as int; the cast restores the same 32 bits, even for a code
    // that became negative on the way.
    return QString::fromStdWString(win32::systemMessage(static_cast<DWORD>(code)));
}

AppendResult appendToFile(const QString& path, const QByteArray& bytes)
{
    // The view carries its length, so NUL bytes in the data are written too. It only borrows from
    // bytes, which outlives the call.
    const DWORD error = win32::appendBytes(
        path.toStdWString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (error != ERROR_SUCCESS)
        return {false, systemErrorText(static_cast<int>(error))};
    return {true, QString()};
}

namespace {

// The local time with its date, and its offset from UTC in whole minutes (the two times may lie a
// millisecond apart when read one after the other).
LocalTimeOfDay withDateAndOffset(const SYSTEMTIME& local, const SYSTEMTIME& utc)
{
    FILETIME localTicks{};
    FILETIME utcTicks{};
    int offset = 0;
    if (SystemTimeToFileTime(&local, &localTicks) && SystemTimeToFileTime(&utc, &utcTicks)) {
        const auto ticks = [](const FILETIME& t) {
            return static_cast<long long>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) |
                                          t.dwLowDateTime);
        };
        const long long difference = ticks(localTicks) - ticks(utcTicks); // 100 ns steps
        constexpr long long kMinute = 60LL * 10000000LL;
        const long long minutes =
            (difference + (difference >= 0 ? kMinute / 2 : -kMinute / 2)) / kMinute;
        offset = static_cast<int>(minutes * 60);
    }
    return {local.wHour,  local.wMinute, local.wSecond, local.wMilliseconds, true, local.wYear,
            local.wMonth, local.wDay,    offset};
}

} // namespace

LocalTimeOfDay localTimeOfDayAt(long long seconds, int milliseconds)
{
    // FILETIME counts 100 ns steps since 1601-01-01 UTC.
    constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
    const ULONGLONG ticks = static_cast<ULONGLONG>(seconds + kSecondsFrom1601To1970) * 10000000ULL +
                            static_cast<ULONGLONG>(milliseconds) * 10000ULL;
    FILETIME at{};
    at.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    at.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&at, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    return withDateAndOffset(local, utc);
}

LocalTimeOfDay localTimeOfDay()
{
    // The system keeps the local time with the zone and summer time as they are now.
    SYSTEMTIME local{};
    SYSTEMTIME utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    return withDateAndOffset(local, utc);
}

void keepStandardStreamsBinary()
{
    // In text mode the C runtime would write each LF as CR LF; binary mode passes the bytes
    // through unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void useStartingConsole()
{
    // A GUI program gets standard handles only when its starter redirected them (or, under Wine,
    // handed it its console).
    const auto given = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    };
    const bool outGiven = given(STD_OUTPUT_HANDLE);
    const bool errGiven = given(STD_ERROR_HANDLE);
    // Access denied: the program is in a console already.
    if ((!outGiven || !errGiven) &&
        (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED)) {
        if (!outGiven)
            std::freopen("CONOUT$", "w", stdout);
        if (!errGiven)
            std::freopen("CONOUT$", "w", stderr);
    }
    // What the program prints is UTF-8; a console shows it so while this program runs, and then
    // goes back to its own code page (866 on a Russian Windows) for the programs after it.
    const auto onConsole = [](std::FILE* stream) {
        DWORD mode = 0;
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        return GetConsoleMode(handle, &mode) != 0;
    };
    // The C run time writes to a console a byte at a time, and the console cannot piece a
    // character together from single bytes: the streams gather what is printed and hand it over
    // when flushed.
    static UINT consoleCodePage = GetConsoleOutputCP();
    bool console = false;
    for (std::FILE* stream : {stdout, stderr}) {
        if (onConsole(stream)) {
            std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
            console = true;
        }
    }
    if (console && SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { SetConsoleOutputCP(consoleCodePage); });
}
