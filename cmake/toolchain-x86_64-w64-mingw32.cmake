# Cross-compiles for 64-bit Windows with mingw-w64's posix-thread compilers,
# the twin of toolchain-i686-w64-mingw32.cmake, and runs the test programs
# under 64-bit Wine through tools/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PVX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PVX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PVX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PVX_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${PVX_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${PVX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run)
