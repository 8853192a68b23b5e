#include "appendline.h"

namespace win32 {

namespace {

constexpr DWORD kRetryPauseMilliseconds = 5;

HANDLE openForAppend(const std::wstring& path, DWORD& error)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the current end of file.
        const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION ||
            GetTickCount64() - start >= kSharingRetryMilliseconds)
            return INVALID_HANDLE_VALUE;
        Sleep(kRetryPauseMilliseconds);
    }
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
    const HANDLE file = openForAppend(path, error);
    if (file == INVALID_HANDLE_VALUE)
        return error;

    DWORD result = ERROR_SUCCESS;
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        result = GetLastError();
    else if (written != bytes.size())
        result = ERROR_DISK_FULL; // a short write to a disk file: no room left

    if (!CloseHandle(file) && result == ERROR_SUCCESS)
        result = GetLastError();
    return result;
}

} // namespace win32
