// Stands in for icacls.exe in the installer test's Wine prefix, whose own icacls is a stub that
// changes nothing: appends its command line, and whether the file named first exists, to
// C:\icacls-calls.txt, one UTF-8 line per call, and ends with status 0.
#include <windows.h>

#include <shellapi.h>

#include <string>

int main()
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring line;
    for (int i = 1; i < count; ++i)
        line += (i > 1 ? L" " : L"") + std::wstring(args[i]);
    const bool exists = count > 1 && GetFileAttributesW(args[1]) != INVALID_FILE_ATTRIBUTES;
    line += exists ? L" [exists]\n" : L" [missing]\n";

    HANDLE log = CreateFileW(L"C:\\icacls-calls.txt", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 1;
    const int size = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), int(line.size()), bytes.data(), size, nullptr,
                        nullptr);
    DWORD written = 0;
    const bool ok = WriteFile(log, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(log);
    return ok ? 0 : 1;
}
