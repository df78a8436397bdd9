// A program with a known name that does nothing for a while: the first
// argument is how long, in milliseconds (default one minute).
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  DWORD ms = argc > 1 ? DWORD(std::strtoul(argv[1], nullptr, 10)) : 60000;
  Sleep(ms);
  return 0;
}
