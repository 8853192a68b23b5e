/*
 * Asks Windows for the text of an error code, copies it out of the system's buffer and falls back
 * to the number when trimming leaves nothing.
 */
#include "syserror.h"

namespace win32 {

std::wstring systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    // No arguments are passed, so IGNORE_INSERTS keeps marks such as %1 as plain text.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD length =
        FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr)
        text.assign(buffer, length);
    if (buffer != nullptr)
        LocalFree(buffer);

    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        text = L"Error " + std::to_wstring(code);
    return text;
}

} // namespace win32
