#pragma once

// A small test runner for the Win32 layer: no Qt on this side. A case is a named function; a
// failed check ends its case. main() runs every case and closes with "N passed, N failed".
#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace check {

struct Case
{
    std::string name;
    std::function<void()> body;
};

// Adds a case; the suites call it from their registration functions.
void add(std::string name, std::function<void()> body);
std::vector<Case>& cases();

// Thrown by a failed check and by skip(); the runner catches both.
struct Failure
{
    std::string message;
};
struct Skipped
{
    std::string reason;
};

[[noreturn]] void fail(const char* file, int line, const std::string& message);
[[noreturn]] void skip(const std::string& reason);

// Printed on their own line, under the case that is running.
void note(const std::string& text);

std::string utf8(std::wstring_view text);
std::string printable(std::string_view bytes);
inline std::string describe(const std::wstring& value)
{
    return "L\"" + utf8(value) + "\"";
}
inline std::string describe(const std::string& value)
{
    return "\"" + printable(value) + "\"";
}
inline std::string describe(const char* value)
{
    return describe(std::string(value));
}
inline std::string describe(const wchar_t* value)
{
    return describe(std::wstring(value));
}
template <typename T> std::string describe(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Options of the run, from the command line.
bool mayChangeMachineRegistry();
const std::wstring& selfPath();

} // namespace check

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::check::fail(__FILE__, __LINE__, "CHECK(" #condition ")");                            \
    } while (false)

#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto& checkActual_ = (actual);                                                       \
        const auto& checkExpected_ = (expected);                                                   \
        if (!(checkActual_ == checkExpected_))                                                     \
            ::check::fail(__FILE__, __LINE__,                                                      \
                          #actual " is " + ::check::describe(checkActual_) + ", expected " +       \
                              ::check::describe(checkExpected_));                                  \
    } while (false)
