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

# The small examples (examples/*.nsi), one per part of the plug-in: each
# prints what its macros gave.
out=$PWD/build/example/small
mkdir -p "$out"
winpath() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }
for script in examples/*.nsi; do
  name=$(basename "$script" .nsi)
  rm -f "$out/$name.txt"
  makensis -V1 -INPUTCHARSET UTF8 \
    "-X!addplugindir /x86-unicode $PWD/build/windows/dist/x86-unicode" "-X!addincludedir $PWD/include" \
    "-DOUTFILE=$out/$name-setup.exe" "-DRESULTS=$(winpath "$out/$name.txt")" \
    "-DTESTDIR=$(winpath "$out/$name")" "$script"
  tools/wine-run "$out/$name-setup.exe" /S </dev/null
  echo "== $name ($script)"
  python3 -c 'import sys; t=open(sys.argv[1],"rb").read().decode("utf-16-le"); print(t.lstrip("\ufeff"), end="")' "$out/$name.txt"
done
