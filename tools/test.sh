#!/usr/bin/env bash
# Runs every test, in stages that can also be run one at a time:
#
#   bash tools/test.sh                 every stage, in this order
#   bash tools/test.sh wine-x86 ...    the named stages only
#
#   native      the OS-free code natively: GoogleTest, the layer and kit
#               checks, pvxconf over small files
#   sanitizers  the same under AddressSanitizer and UBSan
#   fuzz        every fuzz target over its corpus and a short stretch of
#               new inputs
#   wine-x86    the Win32 tests and the real installers under Wine for the
#               x86 plug-in, in a 32-bit prefix
#   wine-amd64  the same for the amd64 plug-in in a 64-bit prefix (with the
#               cross-architecture test over the x86 build)
#   release     a signed release (a throwaway root and signer) checked as a
#               user gets it, then built again from a copy of the tree in
#               another folder and compared byte for byte
#
# The time each stage took is printed at the end. PVX_JOBS sets the build
# jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
all=(native sanitizers fuzz wine-x86 wine-amd64 release)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all[@]}")
for s in "${stages[@]}"; do
  [[ " ${all[*]} " == *" $s "* ]] || { echo "test.sh: no stage '$s' (stages: ${all[*]})" >&2; exit 2; }
done
bash tools/bootstrap.sh

jobs=${PVX_JOBS:-$(nproc)}
x86_prefix=$root/build/windows/wineprefix
amd64_prefix=$root/build/windows64/wineprefix

build() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
}

stage_native() {
  build native
  ctest --preset native -j "$jobs"
}

stage_sanitizers() {
  build native-san
  ctest --preset native-san -j "$jobs"
}

stage_fuzz() {
  bash tools/fuzz.sh --smoke
}

# Tests that share system-wide names say so with RESOURCE_LOCK; the rest
# run side by side.
stage_wine-x86() {
  build windows
  WINEPREFIX=$x86_prefix ctest --preset windows -j 4
  WINEPREFIX=$x86_prefix tools/wine-prefix stop
}

# The cross-architecture test runs the x86 build's plug-in and helpers too.
stage_wine-amd64() {
  build windows
  build windows64
  WINEPREFIX=$amd64_prefix PVX_WINE_ARCH=win64 ctest --preset windows64 -j 4
  WINEPREFIX=$amd64_prefix tools/wine-prefix stop
}

stage_release() {
  local work=$root/build/release-test
  rm -rf "$work"
  mkdir -p "$work"
  bash tests/release/make_signer.sh "$work/signer" throwaway-pass
  export PVX_SIGN_CERT=$work/signer/signer.pem PVX_SIGN_KEY=$work/signer/signer.key
  export PVX_SIGN_PASS=throwaway-pass PVX_SIGN_CAFILE=$work/signer/ca.pem
  unset PVX_SIGN_TIMESTAMP_URL
  PVX_JOBS=$jobs bash tools/release.sh
  WINEPREFIX=$x86_prefix tools/wine-prefix start
  WINEPREFIX=$amd64_prefix PVX_WINE_ARCH=win64 tools/wine-prefix start
  WINEPREFIX=$x86_prefix python3 tests/release/check_release.py --release build/release \
    --work "$work/check" --wine-run tools/wine-run --ca "$PVX_SIGN_CAFILE" \
    --amd64-prefix "$amd64_prefix"
  WINEPREFIX=$x86_prefix tools/wine-prefix stop
  WINEPREFIX=$amd64_prefix tools/wine-prefix stop

  # The same commit again: a copy of the tree (without its history, as an
  # unpacked source archive is) in another folder, built from nothing, with
  # the commit's time given as SOURCE_DATE_EPOCH.
  local copy=$work/another/folder/pluvex2 epoch
  epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard \
    | tar --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -xf - -C "$copy"
  (cd "$copy" && GIT_CEILING_DIRECTORIES=$work SOURCE_DATE_EPOCH=$epoch PVX_JOBS=$jobs \
    bash tools/release.sh)
  python3 tests/release/compare_release.py build/release "$copy/build/release"
}

stop_prefixes() {
  WINEPREFIX=$x86_prefix tools/wine-prefix stop
  WINEPREFIX=$amd64_prefix tools/wine-prefix stop
}

times=()
current=""
report() {
  local rc=$?
  if [ -n "$current" ]; then
    times+=("$(printf '%-11s %4ds  FAILED' "$current" $((SECONDS - start)))")
  fi
  if [ -d "$x86_prefix" ] || [ -d "$amd64_prefix" ]; then
    stop_prefixes
  fi
  if [ ${#times[@]} -gt 0 ]; then
    echo
    echo "Stages:"
    printf '  %s\n' "${times[@]}"
  fi
  exit $rc
}
trap report EXIT

# Each stage runs under errexit: the first failing command ends the run,
# and the trap names the stage.
for s in "${stages[@]}"; do
  echo "=== stage $s"
  current=$s
  start=$SECONDS
  "stage_$s"
  times+=("$(printf '%-11s %4ds' "$s" $((SECONDS - start)))")
  current=""
done
