/*
 * Keeps the registered cases in one list and runs them in the order they were added, printing a
 * PASS, FAIL or SKIP line for each. A failed check or a skip leaves its case by throwing, and
 * runAll() turns that into a line and a count. Cases have to be added before runAll(), which also
 * fills the run's options before the first body can ask for them. The exit code is 0 when no case
 * failed; skipped ones do not change it.
 */
#include "check.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace check {

namespace {

bool g_mayChangeRegistry = false;
std::wstring g_selfPath;

void print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so a crash in the next case cannot swallow what was already reported.
    std::fflush(stdout);
}

} // namespace

std::vector<Case>& cases()
{
    // Built at the first call, so the list exists whenever the first add() comes.
    static std::vector<Case> all;
    return all;
}

void add(std::string name, std::function<void()> body)
{
    cases().push_back({std::move(name), std::move(body)});
}

void fail(const char* file, int line, const std::string& message)
{
    std::string where = file;
    // Accepts both separators, so tests/check.cpp is shortened to check.cpp with either slash.
    const std::size_t slash = where.find_last_of("/\\");
    if (slash != std::string::npos)
        where.erase(0, slash + 1);
    throw Failure{where + ":" + std::to_string(line) + ": " + message};
}

void skip(const std::string& reason)
{
    throw Skipped{reason};
}

void note(const std::string& text)
{
    print("     " + text);
}

std::string utf8(std::wstring_view text)
{
    // WideCharToMultiByte() treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call measures and the second fills. With an explicit length no terminator is
    // counted.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return printable(out);
}

std::string printable(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        // As a signed char, a byte of 0x80 or more would be negative and count as a control
        // character. Unsigned, UTF-8 sequences pass through whole, while CR becomes \x0D.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

bool mayChangeMachineRegistry()
{
    return g_mayChangeRegistry;
}

const std::wstring& selfPath()
{
    return g_selfPath;
}

int runAll(int argc, wchar_t** argv)
{
    // Binary mode: the closing line must end in a bare LF for whoever reads the output.
    _setmode(_fileno(stdout), _O_BINARY);

    wchar_t self[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    g_selfPath.assign(self, length);

    std::wstring only;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--scratch-registry")
            g_mayChangeRegistry = true;
        else if (arg == L"--only" && i + 1 < argc)
            only = argv[++i];
    }

    int passed = 0, failed = 0, skipped = 0;
    for (const Case& c : cases()) {
        // The option matches the start of a name: "append:" picks those cases but not the ones
        // named "append fails: ...".
        if (!only.empty() && utf8(only) != c.name.substr(0, utf8(only).size()))
            continue;
        try {
            c.body();
            // Reached only when the body returned without throwing.
            ++passed;
            print("PASS " + c.name);
        } catch (const Failure& failure) {
            ++failed;
            print("FAIL " + c.name + ": " + failure.message);
        } catch (const Skipped& skippedCase) {
            ++skipped;
            print("SKIP " + c.name + ": " + skippedCase.reason);
        } catch (const std::exception& error) {
            ++failed;
            print("FAIL " + c.name + ": exception: " + error.what());
        }
    }
    std::string summary = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
    if (skipped != 0)
        summary += ", " + std::to_string(skipped) + " skipped";
    print(summary);
    return failed == 0 ? 0 : 1;
}

} // namespace check
