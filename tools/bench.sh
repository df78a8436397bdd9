#!/usr/bin/env bash
# Runs every benchmark: the OS-free code natively at the release flags
# (preset bench: -Oz, the hot files -O2) and at -O2 throughout (preset
# bench-o2), each program with 7 repetitions in random interleaving, then
# prints the medians as tables (peer / ours ratios for the BM_<Pair>_Ours
# and BM_<Pair>_Peer pairs); then the size benchmark of the shipped files
# and the Windows benchmark programs under Wine. Arguments are passed to
# every native benchmark program (e.g. --benchmark_filter=Md5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

jobs=6
results=build/bench-results
for preset in bench bench-o2; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >&2
  rm -rf "$results/$preset"
  mkdir -p "$results/$preset"
  find "build/$preset/bench" -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do
    echo "== $preset: ${b##*/}" >&2
    "$b" --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true \
      --benchmark_out="$results/$preset/${b##*/}.json" --benchmark_out_format=json "$@" >/dev/null
  done
done
echo
python3 bench/report.py "release=$results/bench" "O2=$results/bench-o2"

# The shipped files and the Windows benchmark programs.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" >&2
export WINEPREFIX=$PWD/build/windows/wineprefix
trap 'tools/wine-prefix stop' EXIT
echo "Size"
echo
bash bench/size/size_bench.sh build/windows build/windows/bench/size tools/wine-run
if [ -d build/windows/bench/wine ]; then
  find build/windows/bench/wine -type f -name '*.exe' | sort | while read -r b; do
    echo
    echo "== wine: ${b##*/}"
    tools/wine-run "$b"
  done
fi
