#!/usr/bin/env bash
# Builds the plug-in and the Flarn example installer (examples/flarn), then
# plays it under Wine: install silently with progress to a launcher, start
# Flarn, install again over it, try an older setup, uninstall; it prints
# each run's step log.
#   --pages    go through the installer's and uninstaller's pages instead
#   --exports  the small examples (examples/*.nsi): what each macro gave
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

mode=${1:-}
cmake --preset windows >/dev/null
cmake --build --preset windows -j "${PVX_JOBS:-6}"

export WINEPREFIX=$PWD/build/windows/wineprefix
trap 'tools/wine-prefix stop' EXIT
tools/wine-prefix start

if [ "$mode" != --exports ]; then
  extra=()
  [ "$mode" = --pages ] && extra=(--pages)
  python3 tools/flarn_example.py --example examples/flarn \
    --payload build/windows/examples/payload --plugins build/windows/dist --include include \
    --out build/example/flarn --wine-run tools/wine-run "${extra[@]}"
  exit
fi

python3 tools/small_examples.py --build build/windows --out build/example/small --wine-run tools/wine-run
