# Build helpers shared by every subsystem folder.
#
# pvx_add_library(<name>
#     [SOURCES <OS-free .cpp ...>]        built natively and for Windows
#     [WIN_SOURCES <*_win.cpp ...>]       built for Windows only
#     [DEPS <libraries ...>]              linked PUBLIC
#     [WIN_DEPS <system import libs ...>] linked PUBLIC on Windows only
#     [TESTS <*_test.cpp ...>])           native GoogleTest sources
# makes a static library; natively it also makes <name>_tests and registers
# it with CTest. A library whose sources are all Windows-only is skipped
# natively (its tests too).

function(pvx_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Werror -Wnon-virtual-dtor -Woverloaded-virtual
    -Wno-missing-field-initializers)  # {} on Win32 structs is the idiom
endfunction()

function(pvx_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;WIN_SOURCES;DEPS;WIN_DEPS;TESTS" ${ARGN})
  set(srcs ${A_SOURCES})
  if(WIN32)
    list(APPEND srcs ${A_WIN_SOURCES})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PVX_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${A_DEPS} pvx_defs)
  if(WIN32)
    target_link_libraries(${name} PUBLIC ${A_WIN_DEPS})
  endif()
  pvx_warnings(${name})
  if(A_TESTS AND NOT WIN32)
    add_executable(${name}_tests ${A_TESTS})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main)
    pvx_warnings(${name}_tests)
    add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
  endif()
endfunction()
