// Included ahead of every C++ source of the Windows build. The library
// declares its string and stream instantiations extern so that callers use
// its prebuilt copies; linked statically, each such copy drags its whole
// object (every member of every instantiation) into the binary, because
// the unwind tables the linker must keep refer to all of them. Without the
// extern declarations each source instantiates only the members it uses.
#pragma once
#include <bits/c++config.h>
#undef _GLIBCXX_EXTERN_TEMPLATE
#define _GLIBCXX_EXTERN_TEMPLATE 0
