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
# FUZZ_JOBS sets how many targets run at once (4).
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
cmake --build --preset fuzz -j 6 >/dev/null

bin=build/fuzz/tests/fuzz
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do targets+=("${f##*/fuzz_}"); done
fi
mkdir -p build/fuzz/artifacts build/fuzz/logs

run_one() {
  local t=$1 mode=$2 seconds=$3
  local corpus=tests/fuzz/corpus/$t work=build/fuzz/work/$t
  mkdir -p "$work" "$corpus"
  local common=(-artifact_prefix=build/fuzz/artifacts/"$t"- -print_final_stats=1)
  case $mode in
    smoke)
      # Every corpus file, then a short stretch of fresh inputs.
      build/fuzz/tests/fuzz/fuzz_"$t" "${common[@]}" -runs=20000 "$work" "$corpus" \
        >build/fuzz/logs/"$t".smoke.log 2>&1 ;;
    fuzz)
      build/fuzz/tests/fuzz/fuzz_"$t" "${common[@]}" -max_total_time="$seconds" "$work" "$corpus" \
        >build/fuzz/logs/"$t".log 2>&1 ;;
    merge)
      build/fuzz/tests/fuzz/fuzz_"$t" -merge=1 "$corpus" "$work" >build/fuzz/logs/"$t".merge.log 2>&1 ;;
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
