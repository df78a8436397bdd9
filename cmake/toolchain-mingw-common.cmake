# What both Windows toolchains share: mingw-w64's posix-thread compilers
# for PVX_MINGW_TRIPLE, its sysroot, and the test programs run under Wine
# through tools/wine-run. Included by toolchain-<processor>-w64-mingw32.cmake.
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
