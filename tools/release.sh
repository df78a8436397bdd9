#!/usr/bin/env bash
# Builds the release: build/release/Pluvex2-<version>.zip (tools/release_zip.py
# says what it holds), SHA256SUMS naming the archive and every program in
# it, and BUILDINFO, the commit and the packages it was built with.
# docs/releasing.md says how to cut, sign, check and rebuild a release.
#
# The same commit gives the same bytes in any folder at any time. Every
# time in the archive (and a signature's signing time) is SOURCE_DATE_EPOCH
# when set, else the commit's time.
#
# Signing (Authenticode, SHA-256, osslsigncode), when both are set:
#   PVX_SIGN_CERT           the signer's certificate (PEM; with its chain)
#   PVX_SIGN_KEY            its private key (PEM)
#   PVX_SIGN_PASS           the key's pass phrase, for an encrypted key
#   PVX_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (the signature
#                           then outlives the certificate; its time is the
#                           server's, so signed binaries differ per run)
#   PVX_SIGN_CAFILE         the roots the signatures are verified against
#                           after signing (osslsigncode's default otherwise)
# Every .dll and .exe is signed before packing and verified after.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

fail() { echo "release: $*" >&2; exit 1; }

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
else
  epoch=$(git log -1 --format=%ct 2>/dev/null) || fail "not a git checkout: set SOURCE_DATE_EPOCH"
fi
[[ $epoch =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not a number of seconds: $epoch"
export SOURCE_DATE_EPOCH=$epoch

sign=0
if [ -n "${PVX_SIGN_CERT:-}${PVX_SIGN_KEY:-}" ]; then
  [ -f "${PVX_SIGN_CERT:-}" ] || fail "PVX_SIGN_CERT names no file: ${PVX_SIGN_CERT:-}"
  [ -f "${PVX_SIGN_KEY:-}" ] || fail "PVX_SIGN_KEY names no file: ${PVX_SIGN_KEY:-}"
  sign=1
fi

jobs=${PVX_JOBS:-6}
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target Pluvex2 zvlog_viewer pvxconf pvx_example_flarn
cmake --preset windows64 >/dev/null
cmake --build --preset windows64 -j "$jobs" --target Pluvex2
cmake --preset linux-tools >/dev/null
cmake --build --preset linux-tools -j "$jobs"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
label=$(sed -n 's/^PVX_VERSION_LABEL:INTERNAL=//p' build/windows/CMakeCache.txt)
[ -n "$version" ] && [ -n "$label" ] || fail "no version in build/windows/CMakeCache.txt"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  commit=$(git rev-parse HEAD)
  if [ -n "$(git status --porcelain -- CMakeLists.txt CMakePresets.json CHANGELOG.md cmake src include docs examples)" ]; then
    echo "release: warning: the tree has changes that are not committed; this archive is not $commit's" >&2
  fi
else
  commit="(not a git checkout)"
fi

stage=build/release-stage
out=build/release
python3 tools/release_zip.py stage --root . --x86-build build/windows \
  --amd64-build build/windows64 --linux-build build/linux-tools --out "$stage"
mapfile -t shipped < <(cd "$stage" && find Plugins Bin -type f \( -name '*.dll' -o -name '*.exe' \) | sort)
mapfile -t pe_files < <(cd "$stage" && find . -type f \( -name '*.dll' -o -name '*.exe' \) | sort)
python3 tests/dll/pe_version.py --version "$version" --label "$label" "${shipped[@]/#/$stage/}"

if [ "$sign" = 1 ]; then
  signing=(-certs "$PVX_SIGN_CERT" -key "$PVX_SIGN_KEY" -h sha256 -n "Pluvex2 $label")
  if [ -n "${PVX_SIGN_TIMESTAMP_URL:-}" ]; then
    signing+=(-ts "$PVX_SIGN_TIMESTAMP_URL")
  else
    # No server's time: the signing time is the commit's, so the signed
    # binaries are as reproducible as the unsigned ones.
    signing+=(-time "$epoch")
  fi
  verifying=()
  if [ -n "${PVX_SIGN_CAFILE:-}" ]; then
    verifying+=(-CAfile "$PVX_SIGN_CAFILE")
  fi
  for f in "${pe_files[@]}"; do
    path=$stage/${f#./}
    rm -f "$path.signed"
    # The pass phrase goes through a pipe, not the command line.
    if [ -n "${PVX_SIGN_PASS:-}" ]; then
      printf '%s' "$PVX_SIGN_PASS" | osslsigncode sign "${signing[@]}" -readpass - \
        -in "$path" -out "$path.signed" >/dev/null || fail "signing ${f#./} failed"
    else
      osslsigncode sign "${signing[@]}" -in "$path" -out "$path.signed" </dev/null >/dev/null \
        || fail "signing ${f#./} failed"
    fi
    mv "$path.signed" "$path"
    if ! osslsigncode verify "${verifying[@]}" -in "$path" >"$stage.verify.log" 2>&1; then
      cat "$stage.verify.log" >&2
      fail "the signature of ${f#./} does not verify"
    fi
    echo "signed and verified: ${f#./}"
  done
  rm -f "$stage.verify.log"
  signed="signed by $(openssl x509 -in "$PVX_SIGN_CERT" -noout -subject -nameopt oneline | sed 's/^subject= *//')"
else
  signed="unsigned (set PVX_SIGN_CERT and PVX_SIGN_KEY to sign)"
fi

rm -rf "$out"
mkdir -p "$out"
zip=$out/Pluvex2-$label.zip
echo "Packing $zip:"
python3 tools/release_zip.py pack --stage "$stage" --out "$zip" --time "$epoch"
python3 tools/release_zip.py sums --stage "$stage" --zip "$zip" --out "$out/SHA256SUMS"
{
  echo "Pluvex2 $label"
  echo "commit: $commit"
  echo "SOURCE_DATE_EPOCH: $epoch"
  echo "signature: $signed"
  echo "built with:"
  dpkg-query -W -f '  ${Package} ${Version}\n' cmake ninja-build g++ \
    g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-i686 \
    binutils-mingw-w64-x86-64 mingw-w64-i686-dev mingw-w64-x86-64-dev libc6-dev \
    python3 zlib1g osslsigncode 2>/dev/null
} >"$out/BUILDINFO"
echo "Done: $zip, $signed"
