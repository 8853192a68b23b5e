// Starts a program as cmd.exe does, from the console this one runs in (under Wine: started on a
// terminal), twice:
//
//   consoleparent.exe PIPE_FILE COMMAND_LINE
//
// first with standard output and standard error redirected to a pipe, whose bytes go to
// PIPE_FILE ("program | more"); then without redirection, so that what it prints reaches that
// console. Exits 0 when both runs ended with 0.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

DWORD runChild(std::wstring commandLine, HANDLE output)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (output != nullptr) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = output;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, output != nullptr, 0,
                        nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "consoleparent: cannot start the program: error %lu\n",
                     GetLastError());
        return 255;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 255;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    return status;
}

bool writeFile(const wchar_t* path, const std::string& bytes)
{
    std::FILE* file = _wfopen(path, L"wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 3)
        return 2;
    if (GetConsoleWindow() == nullptr && GetStdHandle(STD_OUTPUT_HANDLE) == nullptr) {
        std::fputs("consoleparent: not started in a console\n", stderr);
        return 2;
    }
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0))
        return 1;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The pipe's bytes are read once the program has ended: its output is small.
    const DWORD piped = runChild(argv[2], writeEnd);
    CloseHandle(writeEnd);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    const DWORD onConsole = runChild(argv[2], nullptr);
    if (!writeFile(argv[1], bytes))
        return 1;
    return piped == 0 && onConsole == 0 ? 0 : 1;
}
