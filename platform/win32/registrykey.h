#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

// The key below HKEY_LOCAL_MACHINE whose default value names the installation folder.
inline constexpr wchar_t kInstallKeyPath[] = L"SOFTWARE\\Brelion2";

// A registry key opened for reading only, closed when the object goes. Query access is all the
// trainer needs, and it is what a pupil's account without administrator rights is granted.
class RegistryKey final
{
public:
    // Opens root\path without creating it. isOpen() tells whether that worked; openError() then
    // holds the system's code.
    static RegistryKey openForReading(HKEY root, const std::wstring& path);

    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    bool isOpen() const { return m_key != nullptr; }
    LONG openError() const { return m_openError; }
    HKEY handle() const { return m_key; }

private:
    RegistryKey(HKEY key, LONG openError);

    HKEY m_key = nullptr;
    LONG m_openError = ERROR_SUCCESS;
};

// What the default value of a key says, read as text.
struct DefaultText
{
    enum class State
    {
        NotOpenable, // no key, or one that cannot be opened for reading; error holds the cause
        Text,        // text or expandable text, up to its first NUL; empty when missing or empty
        WrongKind,   // a value that cannot be read as text; error holds the cause
    };

    State state = State::NotOpenable;
    std::wstring text;
    DWORD error = ERROR_SUCCESS;
    DWORD kind = REG_NONE; // the value's registry kind, when there is a value
};

// Reads the default (unnamed) value of an open key. REG_SZ and REG_EXPAND_SZ are text, taken as
// stored: environment references stay unexpanded and the text ends at the first NUL or at the end
// of the stored bytes, whichever comes first. A missing value and a value of zero length give the
// empty text; any other kind fails with ERROR_INVALID_DATATYPE. A value that cannot be read at all
// fails the same way, with the system's code for the cause.
DefaultText readDefaultText(const RegistryKey& key);

// Opens root\path for reading, reads its default value as text and closes it again.
DefaultText readDefaultText(HKEY root, const std::wstring& path);

} // namespace win32
