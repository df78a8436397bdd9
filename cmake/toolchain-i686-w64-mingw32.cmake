# Cross-compiles for 32-bit Windows with mingw-w64's posix-thread compilers
# (the win32-thread ones lack std::mutex, which GoogleTest needs) and runs
# the resulting test programs under Wine through tools/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(PVX_MINGW_TRIPLE i686-w64-mingw32)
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
