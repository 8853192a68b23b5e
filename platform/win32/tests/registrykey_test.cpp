// The installation key read from a real registry: each case writes the key with the system's own
// reg.exe, the way an installation or an administrator would, and reads it through the layer.
#include "check.h"
#include "helpers.h"

#include "registrykey.h"
#include "syserror.h"

#include <string>
#include <vector>

using win32::DefaultText;

namespace {

const std::wstring kKeyName = std::wstring(L"HKLM\\") + win32::kInstallKeyPath;

int reg(const std::wstring& arguments)
{
    return testing::runProcess(L"reg.exe " + arguments);
}

// Puts the key into the state a case starts from: removed, then written by reg add or reg import.
void prepareKey(const std::vector<std::wstring>& addArguments, const std::string& importText)
{
    reg(L"delete " + kKeyName + L" /f");
    for (const std::wstring& arguments : addArguments)
        CHECK_EQ(reg(L"add " + kKeyName + L" " + arguments + L" /f"), 0);
    if (!importText.empty()) {
        testing::ScratchFolder folder;
        const std::wstring file = folder.file(L"key.reg");
        CHECK(testing::writeFile(file, importText));
        CHECK_EQ(reg(L"import \"" + file + L"\""), 0);
    }
}

void requireScratchRegistry()
{
    if (!check::mayChangeMachineRegistry())
        check::skip("changes HKEY_LOCAL_MACHINE; run with --scratch-registry in a scratch prefix");
}

// A .reg file that sets the default value to raw bytes of the given registry kind. It is written
// in the format whose hex(1) and hex(2) bytes are UTF-16 as stored: UTF-16 with a byte-order mark.
std::string importOf(const char* hexKind, const char* bytes)
{
    const std::string text = std::string("Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brelion2]\r\n@=") +
                             hexKind + ":" + bytes + "\r\n";
    std::string utf16 = "\xFF\xFE";
    for (const char c : text) {
        utf16 += c;
        utf16 += '\0';
    }
    return utf16;
}

struct ReadCase
{
    const char* name;
    std::vector<std::wstring> add; // reg add arguments after the key name
    std::string import;            // or a .reg file's text
    DefaultText::State state;
    std::wstring text;
    DWORD kind;
    DWORD error;
};

const wchar_t kLongText[] =
    L"C:\\"
    L"0123456789012345678901234567890123456789012345678901234567890123456789"
    L"0123456789012345678901234567890123456789012345678901234567890123456789"
    L"0123456789012345678901234567890123456789012345678901234567890123456789"
    L"0123456789012345678901234567890123456789012345678901234567890123456789";

std::vector<ReadCase> readCases()
{
    using S = DefaultText::State;
    return {
        {"key missing", {}, "", S::NotOpenable, L"", REG_NONE, ERROR_FILE_NOT_FOUND},
        // A bare "reg add KEY" would set an empty default value, on Windows as under Wine: the
        // key gets a named value only.
        {"key without a default value, only a named one",
         {L"/v InstallDir /d C:\\Elsewhere"},
         "",
         S::Text,
         L"",
         REG_NONE,
         ERROR_SUCCESS},
        {"empty default value", {L"/ve /d \"\""}, "", S::Text, L"", REG_SZ, ERROR_SUCCESS},
        {"text",
         {L"/ve /d \"C:\\Program Files\\Brelion2\""},
         "",
         S::Text,
         L"C:\\Program Files\\Brelion2",
         REG_SZ,
         ERROR_SUCCESS},
        {"text with Cyrillic, blanks and a trailing backslash kept",
         {L"/ve /d \" D:\\\x0428\x043A\x043E\x043B\x0430\\Brelion2\\\\\""},
         "",
         S::Text,
         L" D:\\\x0428\x043A\x043E\x043B\x0430\\Brelion2\\",
         REG_SZ,
         ERROR_SUCCESS},
        {"text longer than a path",
         {std::wstring(L"/ve /d ") + kLongText},
         "",
         S::Text,
         kLongText,
         REG_SZ,
         ERROR_SUCCESS},
        {"expandable text is not expanded",
         {L"/ve /t REG_EXPAND_SZ /d %SystemRoot%\\Brelion2"},
         "",
         S::Text,
         L"%SystemRoot%\\Brelion2",
         REG_EXPAND_SZ,
         ERROR_SUCCESS},
        {"number is the wrong kind",
         {L"/ve /t REG_DWORD /d 5"},
         "",
         S::WrongKind,
         L"",
         REG_DWORD,
         ERROR_INVALID_DATATYPE},
        {"raw bytes are the wrong kind",
         {L"/ve /t REG_BINARY /d 433A5C00"},
         "",
         S::WrongKind,
         L"",
         REG_BINARY,
         ERROR_INVALID_DATATYPE},
        {"list of texts is the wrong kind",
         {L"/ve /t REG_MULTI_SZ /d C:\\a\\0C:\\b"},
         "",
         S::WrongKind,
         L"",
         REG_MULTI_SZ,
         ERROR_INVALID_DATATYPE},
        {"raw bytes of zero length read as empty",
         {L"/ve /t REG_BINARY /d \"\""},
         "",
         S::Text,
         L"",
         REG_BINARY,
         ERROR_SUCCESS},
        {"text holding a NUL ends there",
         {},
         importOf("hex(1)", "43,00,3a,00,5c,00,61,00,00,00,62,00,00,00"),
         S::Text,
         L"C:\\a",
         REG_SZ,
         ERROR_SUCCESS},
        {"expandable text holding a NUL ends there",
         {},
         importOf("hex(2)", "25,00,41,00,25,00,00,00,62,00,00,00"),
         S::Text,
         L"%A%",
         REG_EXPAND_SZ,
         ERROR_SUCCESS},
        {"text stored without a terminator and with a stray byte",
         {},
         importOf("hex(1)", "43,00,3a,00,5c,00,61,00,62"),
         S::Text,
         L"C:\\a",
         REG_SZ,
         ERROR_SUCCESS},
    };
}

const char* stateName(DefaultText::State state)
{
    switch (state) {
    case DefaultText::State::NotOpenable:
        return "not openable";
    case DefaultText::State::Text:
        return "text";
    case DefaultText::State::WrongKind:
        return "wrong kind";
    }
    return "?";
}

void readsDefaultValue(const ReadCase& c)
{
    requireScratchRegistry();
    prepareKey(c.add, c.import);

    const DefaultText value = win32::readDefaultText(HKEY_LOCAL_MACHINE, win32::kInstallKeyPath);
    check::note(std::string("returned: ") + stateName(value.state) + ", text " +
                check::describe(value.text) + ", kind " + std::to_string(value.kind) + ", error " +
                std::to_string(value.error) +
                (value.error != ERROR_SUCCESS
                     ? " \"" + check::utf8(win32::systemMessage(value.error)) + "\""
                     : std::string()));
    CHECK_EQ(std::string(stateName(value.state)), std::string(stateName(c.state)));
    CHECK_EQ(value.text, c.text);
    CHECK_EQ(value.error, c.error);
    if (value.state != DefaultText::State::NotOpenable)
        CHECK_EQ(value.kind, c.kind);
}

// A pupil's account may read the key but not change it: the layer must never ask for more.
void opensForReadingOnly()
{
    requireScratchRegistry();
    prepareKey({L"/ve /d C:\\Brelion2"}, "");

    const win32::RegistryKey key =
        win32::RegistryKey::openForReading(HKEY_LOCAL_MACHINE, win32::kInstallKeyPath);
    CHECK(key.isOpen());
    const wchar_t changed[] = L"C:\\Changed";
    const LONG result = RegSetValueExW(key.handle(), nullptr, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(changed), sizeof changed);
    CHECK_EQ(result, static_cast<LONG>(ERROR_ACCESS_DENIED));
    CHECK_EQ(RegDeleteValueW(key.handle(), nullptr), static_cast<LONG>(ERROR_ACCESS_DENIED));
    CHECK_EQ(win32::readDefaultText(key).text, std::wstring(L"C:\\Brelion2"));
}

// The layer only reads: the key and its value are as they were afterwards.
void leavesKeyAsItWas()
{
    requireScratchRegistry();
    prepareKey({L"/ve /d C:\\Brelion2"}, "");
    win32::readDefaultText(HKEY_LOCAL_MACHINE, win32::kInstallKeyPath);
    CHECK_EQ(reg(L"query " + kKeyName + L" /ve"), 0);
    CHECK_EQ(win32::readDefaultText(HKEY_LOCAL_MACHINE, win32::kInstallKeyPath).text,
             std::wstring(L"C:\\Brelion2"));
    prepareKey({}, "");
    win32::readDefaultText(HKEY_LOCAL_MACHINE, win32::kInstallKeyPath);
    CHECK(reg(L"query " + kKeyName) != 0); // a missing key is not created by the read
}

} // namespace

void registerRegistryTests()
{
    for (const ReadCase& c : readCases())
        check::add(std::string("registry: ") + c.name, [c] { readsDefaultValue(c); });
    check::add("registry: the key is opened for reading only", opensForReadingOnly);
    check::add("registry: reading neither changes nor creates the key", leavesKeyAsItWas);
}
