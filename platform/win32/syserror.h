#pragma once

#include <windows.h>

#include <string>

namespace win32 {

// The system's own words for a Win32 error code, in the user's language, without the line break
// that the system's message table puts at the end. A code the system has no words for gives
// "Error N".
std::wstring systemMessage(DWORD code);

} // namespace win32
