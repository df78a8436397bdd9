#!/usr/bin/env bash
# Builds the plug-in and the example installer, runs the installer silently
# under Wine and prints what each export pushed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"

out=$PWD/build/example
mkdir -p "$out"
rm -f "$out/results.txt"
winpath() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }
makensis -V1 -INPUTCHARSET UTF8 \
  "-X!addplugindir /x86-unicode $PWD/build/windows/dist/x86-unicode" \
  "-DOUTFILE=$out/example-setup.exe" \
  "-DRESULTS=$(winpath "$out/results.txt")" \
  "-DWORKDIR=$(winpath "$out/work")" \
  "-DHELPERS=$(winpath "$PWD/build/windows/tests/wine/bin")" \
  examples/example.nsi
mkdir -p "$out/work"

export WINEPREFIX=$PWD/build/windows/wineprefix
trap 'tools/wine-prefix stop' EXIT
tools/wine-prefix start
tools/wine-run "$out/example-setup.exe" /S </dev/null
echo "The example installer's calls (export, arguments -> what it pushed):"
python3 -c 'import sys; t=open(sys.argv[1],"rb").read().decode("utf-16-le"); print(t.lstrip("\ufeff"), end="")' "$out/results.txt"
