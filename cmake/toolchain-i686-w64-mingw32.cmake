# Cross-compiles for 32-bit Windows with mingw-w64's posix-thread compilers
# (the win32-thread ones lack std::mutex, which GoogleTest needs) and runs
# the resulting test programs under Wine through tools/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PVX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
