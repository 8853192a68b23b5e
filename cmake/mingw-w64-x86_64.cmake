# Cross-building for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64-posix).
# The POSIX-threads compilers: Qt for Windows is built with them, and a program must use the same
# C++ run-time DLLs as the Qt it links.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRELION_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRELION_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRELION_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${BRELION_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BRELION_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
