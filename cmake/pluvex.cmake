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
#
# pvx_ship(<target> <folder>) makes a DLL or program of src/<folder> as it
# is shipped: the lean runtime raisers linked in, no symbol table.
# pvx_hot_sources(<folder> <files...>) compiles files of src/<folder> for
# speed when the rest is compiled for size.

set(PVX_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Release optimisation. "size": -Oz everywhere but the hot files, which get
# -O2 (the shipped build; the installer downloads every byte). "speed": -O2
# everywhere (to measure what the size flags cost). The size build also
# makes no specialised copies of functions (parameter-reduced or
# constant-propagated clones): those are local to each source, so a library
# template (a string's allocation, say) came out once per file that uses
# it; and it inlines small functions, or a function called once, only
# where that is cheaper than the call. The hot files get all of it back.
# The Windows build, optimised again at link time over the whole binary,
# keeps GCC's own -Oz choices: there a template has one body whatever the
# number of files, and a function called once in the whole binary goes
# into its caller (about 7 KB less on x86 than with the limits above).
set(PVX_OPTIMIZE "size" CACHE STRING "Release optimisation: size or speed")
set_property(CACHE PVX_OPTIMIZE PROPERTY STRINGS size speed)
if(PVX_OPTIMIZE STREQUAL "size" AND WIN32)
  set(PVX_RELEASE_OPT -Oz)
elseif(PVX_OPTIMIZE STREQUAL "size")
  set(PVX_RELEASE_OPT "-Oz -fno-ipa-sra -fno-ipa-cp-clone -fno-inline-small-functions -fno-inline-functions-called-once")
elseif(PVX_OPTIMIZE STREQUAL "speed")
  set(PVX_RELEASE_OPT -O2)
else()
  message(FATAL_ERROR "PVX_OPTIMIZE must be size or speed, not ${PVX_OPTIMIZE}")
endif()
set(CMAKE_C_FLAGS_RELEASE "${PVX_RELEASE_OPT} -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "${PVX_RELEASE_OPT} -DNDEBUG")

if(WIN32)
  # Each function and object in its own section, so that the linker can drop
  # what nothing reaches.
  add_compile_options(-ffunction-sections -fdata-sections
                      $<$<COMPILE_LANGUAGE:CXX>:-include${CMAKE_CURRENT_LIST_DIR}/lean_libstdcxx.h>)
  add_link_options(-Wl,--gc-sections)
  # Link-time optimisation for what ships (pvx_ship): the linker then sees
  # the whole binary, drops the out-of-line copies of inline functions that
  # each source kept and shares one body of each library template (about
  # 18 KB of the x86 DLL, 28 KB of the amd64 one). Each function keeps the
  # optimisation of the file it came from, so the hot files stay -O2. One
  # partition: GCC 12's partitioned link stops with an internal error on
  # these objects, and one partition gives the same bytes on every run.
  # The objects carry their plain code as well, which the test programs
  # link as before (GCC 12's link-time optimiser also stops on some of
  # them).
  add_compile_options(-flto -ffat-lto-objects)
  add_link_options("$<IF:$<BOOL:$<TARGET_PROPERTY:PVX_LTO>>,-flto;-flto-partition=one,-fno-lto>")
endif()

# A stack buffer overrun ends the process instead of returning through a
# changed address. Every build takes it (the native benchmarks measure its
# cost with -DPVX_STACK_PROTECTOR=OFF beside the default).
option(PVX_STACK_PROTECTOR "Compile with -fstack-protector-strong" ON)
if(PVX_STACK_PROTECTOR)
  add_compile_options(-fstack-protector-strong)
  # The driver adds libssp where the C library lacks the guard.
  add_link_options(-fstack-protector-strong)
endif()

if(WIN32)
  # What the loader needs for ASLR and DEP: a base that may move (with the
  # relocation table that lets it), no execution from data pages, and on
  # x86-64 the whole 64-bit address range for the base. No data is
  # auto-imported, so the loader never has to unprotect code or constant
  # pages to patch pseudo-relocations.
  add_link_options(-Wl,--dynamicbase -Wl,--nxcompat -Wl,--enable-reloc-section
                   -Wl,--disable-auto-import -Wl,--disable-runtime-pseudo-reloc)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    add_link_options(-Wl,--high-entropy-va)
  endif()
endif()

# Reproducible binaries: the same commit gives the same bytes in any folder
# at any time. The linker writes zero for the time stamps of the header and
# the export directory, and no path of the tree or of the build folder
# reaches a shipped binary (file names in macros are relative to the top of
# the tree). The native development builds keep their paths, so that a
# debugger finds the sources.
if(WIN32 OR PVX_STATIC_TOOLS)
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
  # (GCC tries the last map first: the build folder lies inside the tree.)
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=
                      -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/)
endif()

# C++ exceptions. The Windows build has none: no code of it throws or
# catches, so it carries no landing pads, no handler tables and neither the
# library's exception runtime nor its unwinder (the error raisers of
# src/base/runtime_win.cpp end the process instead). An allocation failure
# therefore ends the process, as an exception reaching the host uncaught
# did before. On 32-bit x86 the unwind tables go too: only that unwinder
# reads them (the system's exception dispatch walks its own registration
# list there). On x86-64 they stay: the system walks the stack with them.
#
# Natively the folders named here are built without exceptions as well
# (a try or throw added in one of them fails to compile); identity keeps
# them there, since its tests' fakes throw to stand for hardware faults and
# its native guard catches what they throw.
set(PVX_NO_EXCEPTIONS log process shell firewall config env dll)

function(pvx_lean_flags target folder)
  if(WIN32)
    # No code here asks for a type at run time; the type data of every
    # polymorphic class would otherwise ship.
    target_compile_options(${target} PRIVATE -fno-rtti -fno-exceptions)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^i.86$")
      target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables)
    endif()
  elseif(folder IN_LIST PVX_NO_EXCEPTIONS)
    target_compile_options(${target} PRIVATE -fno-exceptions)
  endif()
endfunction()

function(pvx_hot_sources folder)
  if(PVX_OPTIMIZE STREQUAL "size")
    list(TRANSFORM ARGN PREPEND ${PVX_SOURCE_ROOT}/${folder}/)
    set(hot)
    foreach(option -O2 -fipa-sra -fipa-cp-clone -finline-small-functions
                   -finline-functions-called-once)
      list(APPEND hot $<$<CONFIG:Release>:${option}>)
    endforeach()
    set_property(SOURCE ${ARGN} DIRECTORY ${PVX_SOURCE_ROOT}/${folder} APPEND
                 PROPERTY COMPILE_OPTIONS ${hot})
  endif()
endfunction()

function(pvx_ship target folder)
  pvx_lean_flags(${target} ${folder})
  if(WIN32)
    target_link_libraries(${target} PRIVATE pvx_runtime)
    set_property(TARGET ${target} PROPERTY PVX_LTO ON)
    # Plain code, not link-time code: the C++ and GCC runtimes' objects
    # that call these replacements are pulled in after the link-time
    # optimiser has run, and it would have dropped every definition that no
    # code of ours calls.
    target_compile_options(pvx_runtime PRIVATE -fno-lto)
    target_link_options(${target} PRIVATE -s)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      pvx_as_invoker(${target})
    endif()
  endif()
endfunction()

# A program's manifest asking to run with its caller's rights: without one,
# Windows' installer detection may raise a program whose name looks like a
# setup tool, and it would run elevated where its user did not ask for it.
function(pvx_as_invoker target)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  # 1 = the process manifest, 24 = RT_MANIFEST.
  file(CONFIGURE OUTPUT ${rc} CONTENT "1 24 \"${PVX_CMAKE_DIR}/as_invoker.manifest\"\n")
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND
               PROPERTY OBJECT_DEPENDS ${PVX_CMAKE_DIR}/as_invoker.manifest)
endfunction()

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
  string(REGEX REPLACE "^pvx_" "" folder ${name})
  pvx_lean_flags(${name} ${folder})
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
