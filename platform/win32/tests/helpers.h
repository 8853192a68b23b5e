#pragma once

// What the tests need around the layer: scratch folders, whole-file reads, child processes.
#include <windows.h>

#include <string>
#include <vector>

namespace testing {

// A fresh folder below the temporary folder, removed with its files when the object goes.
class ScratchFolder final
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::wstring& path() const { return m_path; }
    std::wstring file(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

// The whole content of a file, or an empty string with ok set to false when it cannot be read.
std::string readFile(const std::wstring& path, bool* ok = nullptr);
bool writeFile(const std::wstring& path, const std::string& bytes);

// The names in a folder, in the order the system lists them, each followed by a newline.
std::wstring listFolder(const std::wstring& folder);

// Runs a command line with no console output and waits for it; returns its exit code, or -1 when
// it could not be started.
int runProcess(const std::wstring& commandLine, DWORD timeoutMilliseconds = 60000);

// Starts a command line without waiting; the caller waits on and closes the handle.
HANDLE startProcess(const std::wstring& commandLine);

} // namespace testing
