#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, ASan, UBSan) and
# runs them in parallel, a few at a time.
#
#   tools/fuzz.sh [SECONDS] [TARGET ...]   fuzz each target for SECONDS (60)
#   tools/fuzz.sh --smoke [TARGET ...]     run each over its corpus briefly
#
# New inputs and crash files go to build/fuzz/work/<target>/ and
# build/fuzz/artifacts/; the checked-in corpora in tests/fuzz/corpus/ are
# only read (tools/fuzz.sh --merge TARGET folds new finds back into them).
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
  esac
  local rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL $t (see build/fuzz/logs/$t*.log)"
    return 1
  fi
  echo "ok   $t"
}
export -f run_one

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$mode" "$seconds"
