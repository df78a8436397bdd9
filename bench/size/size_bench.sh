#!/usr/bin/env bash
# Size of what ships and of what it adds to an installer: the DLL and the
# log viewer on disk, then, for makensis's default compressor (zlib) and
# for "SetCompressor /SOLID lzma", how much an installer and its
# uninstaller grow when each calls the plug-in once. NSIS's own System
# plug-in, built by the same compiler family, is measured beside it.
# The uninstaller is measured as the installer writes it, run under Wine
# through <wine-run>; without that argument the uninstaller columns are
# what makensis reports for it.
# usage: size_bench.sh <windows build folder> <work folder> [wine-run]
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
wine_run=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
dll=$build/dist/x86-unicode/Pluvex2.dll
viewer=$build/dist/zvlog_viewer.exe
nsis_plugins=/usr/share/nsis/Plugins/x86-unicode

printf '%-28s %10s\n' "file" "bytes"
printf '%-28s %10d\n' "Pluvex2.dll" "$(stat -c %s "$dll")"
printf '%-28s %10d\n' "zvlog_viewer.exe" "$(stat -c %s "$viewer")"
printf '%-28s %10d\n' "System.dll (NSIS)" "$(stat -c %s "$nsis_plugins/System.dll")"
echo

# Builds one installer in a folder of its own; prints its size and its
# uninstaller's.
build_one() {
  local dir=$work/$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir"
  local log
  log=$(makensis -V4 -DOUTFILE="$dir/setup.exe" "$@" "$here/size.nsi")
  local uninstaller
  if [ -n "$wine_run" ]; then
    "$wine_run" "$dir/setup.exe" /S
    uninstaller=$(stat -c %s "$dir/uninstall.exe")
  else
    # EXE header + uninstall code and data + CRC, compressed, as makensis
    # lists them (a solid archive lists the uninstaller unpacked only).
    local header uninstall crc
    header=$(sed -n 's|^EXE header size: *\([0-9]*\) /.*|\1|p' <<<"$log")
    uninstall=$(sed -n 's|^Uninstall code+data: *\([0-9]*\) /.*|\1|p' <<<"$log")
    uninstall=${uninstall:-0}
    crc=$(sed -n 's|^CRC.*: *\([0-9]*\) /.*|\1|p' <<<"$log")
    uninstaller=$((header + uninstall + crc))
  fi
  echo "$(stat -c %s "$dir/setup.exe") $uninstaller"
}

printf '%-10s %-8s %12s %12s %14s %14s\n' compressor plug-in installer "+ by call" uninstaller "+ by call"
for compressor in zlib lzma; do
  flags=()
  [ "$compressor" = lzma ] && flags+=(-DLZMA)
  for plugin in Pluvex2 System; do
    plugin_flags=(-DPLUGIN=$plugin)
    [ "$plugin" = Pluvex2 ] && plugin_flags+=(-DPLUGINS="$(dirname "$dll")")
    read -r base_inst base_uninst < <(build_one "${compressor}_${plugin}_none" "${flags[@]}" "${plugin_flags[@]}")
    read -r inst uninst < <(build_one "${compressor}_${plugin}_call" "${flags[@]}" "${plugin_flags[@]}" -DCALL)
    printf '%-10s %-8s %12d %12d %14d %14d\n' "$compressor" "$plugin" "$inst" $((inst - base_inst)) \
      "$uninst" $((uninst - base_uninst))
  done
done
