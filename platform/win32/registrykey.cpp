/*
 * Opens a registry key for queries, owns its handle and turns its default value into a
 * DefaultText. An open that fails still yields an object, with a null handle and the system's
 * code, so the reader checks isOpen() before it queries. It then asks for the size, reads the
 * bytes into a buffer and sorts the outcome into text or WrongKind. The overload taking a root and
 * a path runs both steps, and its local key closes on return.
 */
#include "registrykey.h"

#include <vector>

namespace win32 {

RegistryKey RegistryKey::openForReading(HKEY root, const std::wstring& path)
{
    HKEY key = nullptr;
    const LONG result = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key);
    // Registry calls return their error code directly; GetLastError() plays no part here.
    if (result != ERROR_SUCCESS)
        return RegistryKey(nullptr, result);
    return RegistryKey(key, ERROR_SUCCESS);
}

RegistryKey::RegistryKey(HKEY key, LONG openError) : m_key(key), m_openError(openError)
{
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : m_key(other.m_key), m_openError(other.m_openError)
{
    // The source gives up the handle, or both destructors would close it.
    other.m_key = nullptr;
}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept
{
    // Without this test a self-move would close the handle and then keep using it.
    if (this != &other) {
        if (m_key != nullptr)
            RegCloseKey(m_key);
        m_key = other.m_key;
        m_openError = other.m_openError;
        other.m_key = nullptr;
    }
    return *this;
}

RegistryKey::~RegistryKey()
{
    if (m_key != nullptr)
        RegCloseKey(m_key);
}

namespace {

DefaultText failure(DefaultText::State state, DWORD error, DWORD kind = REG_NONE)
{
    DefaultText result;
    result.state = state;
    result.error = error;
    result.kind = kind;
    return result;
}

} // namespace

DefaultText readDefaultText(const RegistryKey& key)
{
    if (!key.isOpen())
        return failure(DefaultText::State::NotOpenable, static_cast<DWORD>(key.openError()));

    // The value may change between asking for its size and reading it: read until the buffer was
    // large enough, a few times at most.
    std::vector<BYTE> data;
    DWORD kind = REG_NONE;
    DWORD size = 0;
    // With no buffer the call only reports the kind and the size, counted in bytes.
    LONG result = RegQueryValueExW(key.handle(), nullptr, nullptr, &kind, nullptr, &size);
    for (int attempt = 0; result == ERROR_SUCCESS; ++attempt) {
        // Room for a terminator that the stored bytes may lack.
        data.assign(size + sizeof(wchar_t), 0);
        DWORD got = size;
        result = RegQueryValueExW(key.handle(), nullptr, nullptr, &kind, data.data(), &got);
        if (result == ERROR_SUCCESS) {
            size = got;
            break;
        }
        // Attempts 0 to 3 make four reads at most. If the value still outgrows the buffer,
        // ERROR_MORE_DATA stays in result and becomes WrongKind below.
        if (result != ERROR_MORE_DATA || attempt == 3)
            break;
        size = got;
        // Lets the loop condition hold for another round with the larger size.
        result = ERROR_SUCCESS;
    }

    DefaultText text;
    text.state = DefaultText::State::Text;
    // The key is open, so this code means that it has no default value; kind stays REG_NONE.
    if (result == ERROR_FILE_NOT_FOUND)
        return text;
    if (result != ERROR_SUCCESS)
        return failure(DefaultText::State::WrongKind, static_cast<DWORD>(result));

    text.kind = kind;
    // Tested before the kind, so a zero-length value of any kind counts as empty text.
    if (size == 0)
        return text;
    if (kind != REG_SZ && kind != REG_EXPAND_SZ)
        return failure(DefaultText::State::WrongKind, ERROR_INVALID_DATATYPE, kind);

    // An odd last byte is half a character: it is dropped.
    const auto* chars = reinterpret_cast<const wchar_t*>(data.data());
    // Seven stored bytes give count 3. The loop tests the bound before it looks at a character, so
    // text without a NUL ends at count.
    const std::size_t count = size / sizeof(wchar_t);
    std::size_t end = 0;
    while (end < count && chars[end] != L'\0')
        ++end;
    text.text.assign(chars, end);
    return text;
}

DefaultText readDefaultText(HKEY root, const std::wstring& path)
{
    const RegistryKey key = RegistryKey::openForReading(root, path);
    return readDefaultText(key);
}

} // namespace win32
