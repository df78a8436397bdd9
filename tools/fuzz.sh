#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and
# runs them in parallel, a few at a time.
#
#   tools/fuzz.sh [SECONDS] [TARGET ...]   fuzz each target for SECONDS (60)
#   tools/fuzz.sh --smoke [TARGET ...]     run each over its corpus briefly
#   tools/fuzz.sh --merge [TARGET ...]     fold new finds into the corpus
#   tools/fuzz.sh --minimise [TARGET ...]  shrink the corpus to a set of the
#                                          same coverage
#
# New inputs and crash files go to build/fuzz/work/<target>/ and
# build/fuzz/artifacts/; the checked-in corpora in tests/fuzz/corpus/ are
# only read, except by --merge and --minimise. --minimise keeps the named
# seeds (written by hand, or inputs that once found a fault) and, of the
# rest, what libFuzzer's -merge=1 into a folder holding only those seeds
# keeps; the corpus is replaced only when the new set loads with the
# coverage (edges and features) of the old one.
# tests/fuzz/<target>.options holds the target's own libFuzzer flags.
# FUZZ_JOBS sets how many targets run at once (4); FUZZ_RUNS, when set,
# ends each run after that many executions instead of after SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=fuzz
seconds=60
case "${1:-}" in
  --smoke) mode=smoke; shift ;;
  --merge) mode=merge; shift ;;
  --minimise) mode=minimise; shift ;;
  [0-9]*) seconds=$1; shift ;;
esac
jobs=${FUZZ_JOBS:-4}

cmake --preset fuzz >/dev/null
mkdir -p build/fuzz/artifacts build/fuzz/logs
if ! cmake --build --preset fuzz -j 6 >build/fuzz/logs/build.log 2>&1; then
  tail -40 build/fuzz/logs/build.log
  exit 1
fi

bin=build/fuzz/tests/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do targets+=("${f##*/fuzz_}"); done
fi

run_one() {
  local t=$1 mode=$2 seconds=$3
  local corpus=tests/fuzz/corpus/$t work=build/fuzz/work/$t
  mkdir -p "$work" "$corpus"
  local common=(-artifact_prefix=build/fuzz/artifacts/"$t"- -print_final_stats=1)
  # Per-target flags (the input size that reaches every path).
  if [ -f tests/fuzz/"$t".options ]; then read -r -a extra <tests/fuzz/"$t".options; common+=("${extra[@]}"); fi
  # A private copy, so that a rebuild during a long run leaves it alone.
  local exe=build/fuzz/run/fuzz_$t
  mkdir -p build/fuzz/run
  cp "build/fuzz/tests/fuzz/fuzz_$t" "$exe.$$" && mv "$exe.$$" "$exe"
  local limit=(-max_total_time="$seconds")
  if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); fi
  case $mode in
    smoke)
      # Every corpus file, then a short stretch of fresh inputs.
      "$exe" "${common[@]}" -runs=20000 "$work" "$corpus" \
        >build/fuzz/logs/"$t".smoke.log 2>&1 ;;
    fuzz)
      "$exe" "${common[@]}" "${limit[@]}" "$work" "$corpus" \
        >build/fuzz/logs/"$t".log 2>&1 ;;
    merge)
      "$exe" -merge=1 "$corpus" "$work" >build/fuzz/logs/"$t".merge.log 2>&1 ;;
    minimise)
      minimise_one "$t" "$exe" "$corpus" "${common[@]}" ;;
  esac
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $t (see build/fuzz/logs/$t*.log)"
    return 1
  fi
  echo "ok   $t"
}
# Coverage of a target over a folder: the most edges and features ("cov",
# "ft") libFuzzer reports once the folder is loaded, over five loads (some
# targets carry state from one input to the next, so one load can differ
# from the next by a few features).
coverage() {
  local exe=$1 dir=$2
  shift 2
  for _ in 1 2 3 4 5; do
    "$exe" "$@" -runs=0 "$dir" 2>&1 | sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \2/p' | tail -1
  done | sort -n -k1,1 -k2,2 | awk '{ if ($1 > c) c = $1; if ($2 > f) f = $2 } END { if (NR) print c, f }'
}

minimise_one() {
  local t=$1 exe=$2 corpus=$3
  shift 3
  local out=build/fuzz/minimised/$t log=build/fuzz/logs/$t.minimise.log
  rm -rf "$out"
  mkdir -p "$out"
  find "$corpus" -maxdepth 1 -type f -regextype posix-extended ! -regex '.*/[0-9a-f]{40}' -exec cp {} "$out"/ \;
  "$exe" "$@" -merge=1 "$out" "$corpus" >"$log" 2>&1 || return 1
  local before after old_count new_count
  before=$(coverage "$exe" "$corpus" "$@")
  after=$(coverage "$exe" "$out" "$@")
  old_count=$(find "$corpus" -type f | wc -l)
  new_count=$(find "$out" -type f | wc -l)
  echo "$t: $old_count files (cov ft: $before) -> $new_count files ($after)" >>"$log"
  read -r old_cov old_ft <<<"${before:-0 0}"
  read -r new_cov new_ft <<<"${after:-0 0}"
  if [ -z "$before" ] || [ "$new_cov" -lt "$old_cov" ] || [ "$new_ft" -lt "$old_ft" ]; then
    echo "$t: less coverage ($before -> $after); corpus left as it was" | tee -a "$log" >&2
    return 1
  fi
  if [ "$new_count" -ge "$old_count" ]; then
    echo "$t: already minimal ($old_count files, cov ft: $before)" | tee -a "$log"
    return 0
  fi
  find "$corpus" -maxdepth 1 -type f -delete
  cp "$out"/* "$corpus"/
  tail -1 "$log"
}

export -f run_one coverage minimise_one

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$mode" "$seconds"
