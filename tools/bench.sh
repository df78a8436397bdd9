#!/usr/bin/env bash
# Runs every benchmark: the OS-free code natively at the release flags
# (preset bench: -Oz, the hot files -O2) and at -O2 throughout (preset
# bench-o2), each program with 7 repetitions in random interleaving, then
# prints the medians as tables (peer / ours ratios for the BM_<Pair>_Ours
# and BM_<Pair>_Peer pairs); then the size benchmark of the shipped files
# and, for both architectures, the host benchmark under Wine
# (bench/wine/host_bench.py: the installer's calls against a floor
# plug-in, the process look-ups, the first GetUserId). The output starts
# with the date and the machine's core count, so that a table copied from
# it says where it comes from. Arguments are passed to every native
# benchmark program (e.g. --benchmark_filter=Md5).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/bootstrap.sh

jobs=6
results=build/bench-results
echo "Benchmarks of $(git rev-parse --short HEAD 2>/dev/null || echo '?'), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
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

# The shipped files, then the host benchmark of each architecture in its
# own prefix.
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" >&2
cmake --preset windows64 >/dev/null
cmake --build --preset windows64 -j "$jobs" >&2
prefixes=()
trap 'for p in "${prefixes[@]}"; do WINEPREFIX=$p tools/wine-prefix stop; done' EXIT
echo "Size"
echo
prefixes+=("$PWD/build/windows/wineprefix")
WINEPREFIX=$PWD/build/windows/wineprefix bash bench/size/size_bench.sh build/windows build/windows/bench/size tools/wine-run
printf '%-28s %10d\n' "Pluvex2.dll (amd64)" "$(stat -c %s build/windows64/dist/amd64-unicode/Pluvex2.dll)"
for arch in x86 amd64; do
  if [ $arch = x86 ]; then build=build/windows target=x86-unicode wine_arch=win32
  else build=build/windows64 target=amd64-unicode wine_arch=win64; fi
  prefixes+=("$PWD/$build/wineprefix")
  echo
  WINEPREFIX=$PWD/$build/wineprefix PVX_WINE_ARCH=$wine_arch \
    python3 bench/wine/host_bench.py --build "$build" --target $target --wine-run tools/wine-run
done
