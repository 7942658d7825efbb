#!/usr/bin/env bash
# Plays ACTIONS monkey actions (default 100000) split over SEEDS seeds
# (default 8) side by side, with the monkey of BUILD (default build-sanitize:
# AddressSanitizer and UndefinedBehaviorSanitizer). Any other arguments go to
# every monkey (e.g. --scenes Opening,Maine01).
#   tools/monkey.sh                          what .ci/run plays
#   tools/monkey.sh build 1000000 10         the full run, 10^6 actions
# A failure prints the seed and the action; replay it with
#   BUILD/monkey --seed N --actions M --verbose
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-sanitize}
actions=${2:-100000}
seeds=${3:-8}
shift $(( $# < 3 ? $# : 3 ))
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
each=$(( (actions + seeds - 1) / seeds ))
mkdir -p "$build/monkey-logs"
start=$(date +%s)
pids=()
for seed in $(seq 1 "$seeds"); do
  "$build/monkey" --seed "$seed" --actions "$each" "$@" >"$build/monkey-logs/$seed.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$build/monkey-logs/$((i + 1)).log"
done
echo "monkey: $(( each * seeds )) actions over $seeds seeds in $(( $(date +%s) - start )) s"
exit $status
