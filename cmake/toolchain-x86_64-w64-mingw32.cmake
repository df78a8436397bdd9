# Cross-compiles for 64-bit Windows with mingw-w64's posix-thread compilers,
# the twin of toolchain-i686-w64-mingw32.cmake, and runs the test programs
# under 64-bit Wine through tools/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PVX_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
