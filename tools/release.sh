#!/usr/bin/env bash
# Builds what the release holds and packs build/release/Pluvex2-<version>.zip
# in NSIS's own layout (tools/release_zip.py says what goes where): the
# x86-unicode DLL, the amd64-unicode one when the windows64 preset exists,
# the include file, the documents, the Flarn example and the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

jobs=${PVX_JOBS:-6}
cmake --preset windows >/dev/null
targets=(Pluvex2 zvlog_viewer pvx_example_flarn)
# The configuration tool, where this tree has it.
if ninja -C build/windows -t targets all 2>/dev/null | grep -q '^pvxconf:'; then
  targets+=(pvxconf)
fi
cmake --build --preset windows -j "$jobs" --target "${targets[@]}"

amd64=()
if cmake --list-presets 2>/dev/null | grep -q '"windows64"'; then
  cmake --preset windows64 >/dev/null
  cmake --build --preset windows64 -j "$jobs" --target Pluvex2
  amd64=(--amd64 build/windows64/dist/amd64-unicode/Pluvex2.dll)
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
bins=(--bin build/windows/dist/zvlog_viewer.exe)
if [[ " ${targets[*]} " == *" pvxconf "* ]]; then
  bins+=(--bin "$(find build/windows -name pvxconf.exe -not -path '*/tests/*' | head -n 1)")
fi
zip=build/release/Pluvex2-$version.zip
echo "Packing $zip:"
python3 tools/release_zip.py --out "$zip" \
  --x86 build/windows/dist/x86-unicode/Pluvex2.dll "${amd64[@]}" \
  --include include/Pluvex2.nsh \
  --doc README.md --doc CHANGELOG.md --docs docs \
  --example examples/flarn --payload build/windows/examples/payload/Flarn.exe \
  "${bins[@]}" --time "$(git log -1 --format=%ct 2>/dev/null || echo 0)"
python3 tests/dll/pe_version.py --version "$version" build/windows/dist/x86-unicode/Pluvex2.dll \
  "${amd64[@]:1}" "${bins[@]:1:1}"
echo "Done: $zip"
