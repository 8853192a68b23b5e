#include "appendline.h"

namespace win32 {

namespace {

constexpr DWORD kRetryPauseMilliseconds = 5;

HANDLE openForAppend(const std::wstring& path, DWORD& error, bool& readable)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the current end of file.
        // Reading is asked for only to look at the last byte; a journal that pupils may only
        // append to is appended to without that look.
        readable = true;
        HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA, FILE_SHARE_READ,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
            readable = false;
            file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION ||
            GetTickCount64() - start >= kSharingRetryMilliseconds)
            return INVALID_HANDLE_VALUE;
        Sleep(kRetryPauseMilliseconds);
    }
}

// CR LF when the file's last line was cut short (a program ended inside its write, a disk that
// filled up), so that the next line does not continue the fragment. No other program can write
// while this one holds the file, so the end it sees is final.
std::string_view lineBreakNeeded(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0)
        return {};
    OVERLAPPED at{};
    const ULONGLONG last = static_cast<ULONGLONG>(size.QuadPart) - 1;
    at.Offset = static_cast<DWORD>(last & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(last >> 32);
    char byte = 0;
    DWORD read = 0;
    if (!ReadFile(file, &byte, 1, &read, &at) || read != 1 || byte == '\n')
        return {};
    return byte == '\r' ? std::string_view("\n") : std::string_view("\r\n");
}

} // namespace

DWORD appendBytes(const std::wstring& path, std::string_view bytes)
{
    // The system would cut the name at the NUL and write to another file.
    if (path.find(L'\0') != std::wstring::npos)
        return ERROR_INVALID_NAME;
    if (bytes.size() > MAXDWORD)
        return ERROR_INVALID_PARAMETER;

    DWORD error = ERROR_SUCCESS;
    bool readable = false;
    const HANDLE file = openForAppend(path, error, readable);
    if (file == INVALID_HANDLE_VALUE)
        return error;

    std::string line(readable ? lineBreakNeeded(file) : std::string_view());
    line.append(bytes);
    DWORD result = ERROR_SUCCESS;
    DWORD written = 0;
    if (line.size() > MAXDWORD)
        result = ERROR_INVALID_PARAMETER;
    else if (!WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
        result = GetLastError();
    else if (written != line.size())
        result = ERROR_DISK_FULL; // a short write to a disk file: no room left

    if (!CloseHandle(file) && result == ERROR_SUCCESS)
        result = GetLastError();
    return result;
}

} // namespace win32
