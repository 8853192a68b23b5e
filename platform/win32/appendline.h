#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace win32 {

// How long an append waits, at most, for another program that holds the file open for writing
// (another copy of the trainer writing its own line) before it counts as a failure.
inline constexpr DWORD kSharingRetryMilliseconds = 1000;

// Appends bytes to the file at path as one write at its end, creating the file when it does not
// exist. The file is held open only for this call, readable by others but not writable, so the
// line of one program never lands inside the line of another. A sharing conflict is retried
// until kSharingRetryMilliseconds have passed. Returns ERROR_SUCCESS or the system's error code.
DWORD appendBytes(const std::wstring& path, std::string_view bytes);

} // namespace win32
