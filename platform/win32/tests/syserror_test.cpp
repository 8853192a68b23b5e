// The system's words for the errors the trainer can meet.
#include "check.h"

#include "syserror.h"

#include <string>
#include <vector>

namespace {

struct WordsCase
{
    const char* name;
    DWORD code;
};

void givesSystemWords(const WordsCase& c)
{
    const std::wstring words = win32::systemMessage(c.code);
    check::note(std::to_string(c.code) + ": \"" + check::utf8(words) + "\"");
    CHECK(!words.empty());
    CHECK(words.find(L"Error ") != 0); // not the stand-in for a code without words
    // The message table ends its texts with a line break; an error box wants none.
    CHECK(words.back() != L'\n' && words.back() != L'\r' && words.back() != L' ');
}

void namesUnknownCode()
{
    // A code with the customer bit set has no words in the system's table.
    CHECK_EQ(win32::systemMessage(0x20001234), std::wstring(L"Error 536875572"));
}

void tellsCausesApart()
{
    const std::wstring denied = win32::systemMessage(ERROR_ACCESS_DENIED);
    CHECK(denied != win32::systemMessage(ERROR_PATH_NOT_FOUND));
    CHECK(denied != win32::systemMessage(ERROR_SHARING_VIOLATION));
    CHECK(denied != win32::systemMessage(ERROR_DISK_FULL));
}

} // namespace

void registerSystemErrorTests()
{
    const std::vector<WordsCase> cases = {
        {"access denied", ERROR_ACCESS_DENIED},         {"path not found", ERROR_PATH_NOT_FOUND},
        {"sharing violation", ERROR_SHARING_VIOLATION}, {"disk full", ERROR_DISK_FULL},
        {"invalid data type", ERROR_INVALID_DATATYPE},
    };
    for (const WordsCase& c : cases)
        check::add(std::string("system words: ") + c.name, [c] { givesSystemWords(c); });
    check::add("system words: a code the system does not know", namesUnknownCode);
    check::add("system words: different causes, different words", tellsCausesApart);
}
