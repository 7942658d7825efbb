#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan; build in build-fuzz/)
# and runs each for SECONDS (default 60), side by side. The seeds in
# tests/fuzz/corpus/NAME are read, never written; what a run learns is kept
# in build-fuzz/corpus/NAME, and a crash's input in build-fuzz/crashes/.
#   tools/fuzz.sh              every target, 60 s each
#   tools/fuzz.sh 3600 scene   one target for an hour
# The words of tests/fuzz/NAME.dict help a target find its grammar.
# Each target's runs per second end the report; one under 167 runs/s (10,000
# runs a minute) is printed as a finding (FUZZ_MIN_RATE changes the bar).
# Exit status: 0 when no target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(pack prefs scene script)
cmake --preset fuzz >/dev/null
mkdir -p build-fuzz
if ! cmake --build --preset fuzz -j"${JOBS:-6}" >build-fuzz/build.log 2>&1; then
  cat build-fuzz/build.log
  exit 1
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/crashes
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  dict=()
  [ -f "tests/fuzz/$t.dict" ] && dict=(-dict="tests/fuzz/$t.dict")
  # Each script input makes a game session, and every session leaves its
  # banner's handler table entry behind (kept, reachable, until exit), so
  # libFuzzer would run nearly every input twice for a leak check that
  # cannot find that. LeakSanitizer still checks the whole run at exit.
  leaks=()
  [ "$t" = script ] && leaks=(-detect_leaks=0)
  # The targets' own messages (scene and script errors) would drown the report.
  build-fuzz/tests/fuzz/"$t"_fuzz "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len=8192 -timeout=20 -close_fd_mask=3 "${dict[@]}" "${leaks[@]}" \
    -artifact_prefix="build-fuzz/crashes/$t-" >"build-fuzz/$t.log" 2>&1 &
  pids+=($!)
done
min_rate=${FUZZ_MIN_RATE:-167}
status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    read -r runs secs < <(sed -En 's/.*Done ([0-9]+) runs in ([0-9]+) second.*/\1 \2/p' "build-fuzz/$t.log" | tail -1) || true
    runs=${runs:-0} secs=${secs:-0}
    rate=$((runs / (secs > 0 ? secs : 1)))
    echo "fuzz $t: $runs runs in $secs s ($rate/s), no crash"
    # Too slow to find anything is a finding, but not a failure: the rate
    # also says how busy the machine was (the monkey shares it in CI).
    [ "$rate" -lt "$min_rate" ] &&
      echo "fuzz $t: FINDING: $rate runs/s, under $min_rate runs/s: each input costs too much to search well"
  else
    status=1
    echo "fuzz $t: CRASHED; see build-fuzz/$t.log and build-fuzz/crashes/"
    tail -40 "build-fuzz/$t.log"
  fi
done
exit $status
