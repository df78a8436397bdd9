#!/usr/bin/env bash
# Runs every test: the OS-free code natively (plainly and under ASan and
# UBSan), then the Win32 tests and the real installers under Wine, for the
# x86 plug-in in a 32-bit prefix and for the amd64 one in a 64-bit prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

jobs=$(nproc)
# The x86 build comes first: the 64-bit build's cross-architecture test
# runs its installers and helper programs too.
for preset in native native-san windows windows64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset native -j "$jobs"
ctest --preset native-san -j "$jobs"
# Every fuzz target over its corpus and a short stretch of new inputs.
bash tools/fuzz.sh --smoke

# Each Windows build has its own prefix: 32-bit for the x86 plug-in,
# 64-bit for the amd64 one.
stop_prefixes() {
  WINEPREFIX=$PWD/build/windows/wineprefix tools/wine-prefix stop
  WINEPREFIX=$PWD/build/windows64/wineprefix tools/wine-prefix stop
}
trap stop_prefixes EXIT
# Tests that share system-wide names say so with RESOURCE_LOCK; the rest
# run side by side.
WINEPREFIX=$PWD/build/windows/wineprefix ctest --preset windows -j 4
WINEPREFIX=$PWD/build/windows/wineprefix tools/wine-prefix stop
WINEPREFIX=$PWD/build/windows64/wineprefix PVX_WINE_ARCH=win64 ctest --preset windows64 -j 4
