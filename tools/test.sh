#!/usr/bin/env bash
# Runs every test: the OS-free code natively (plainly and under ASan and
# UBSan), then the Win32 tests and the real installers under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

jobs=$(nproc)
for preset in native native-san windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset native -j "$jobs"
ctest --preset native-san -j "$jobs"
# Every fuzz target over its corpus and a short stretch of new inputs.
bash tools/fuzz.sh --smoke

export WINEPREFIX=$PWD/build/windows/wineprefix
trap 'tools/wine-prefix stop' EXIT
# Tests that share system-wide names say so with RESOURCE_LOCK; the rest
# run side by side.
ctest --preset windows -j 4
