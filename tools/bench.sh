#!/usr/bin/env bash
# Builds and runs the benchmarks (native, optimised), one program per
# subsystem folder of bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
find build/bench/bench -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do
  echo "== ${b##*/}"
  "$b" "$@"
done
