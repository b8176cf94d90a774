#!/usr/bin/env bash
# Runs the whole suite again and again while the machine is saturated: beside ctest, two busy
# processes per processor. A test that passes only on an idle machine depends on timing, and
# shows up here. At the end it lists every test that ever failed, with how often, and the total.
#
#   stress-test.sh [-n RUNS] [-d BUILD_DIR] [-b BUSY]
#     -n RUNS       how many times the suite runs (default 20)
#     -d BUILD_DIR  the build to test (default build; it is brought up to date first). A
#                   sanitizer build (build-asan, or any folder configured with --sanitize) runs
#                   with the sanitizers' settings of scripts/sanitizer-env.sh.
#     -b BUSY       how many busy processes (default: two per processor)
#
# The output of each failed run is kept in BUILD_DIR/stress-logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=20
dir=build
busy=$((2 * $(nproc)))
while getopts "n:d:b:h" opt; do
  case "$opt" in
    n) runs=$OPTARG ;;
    d) dir=$OPTARG ;;
    b) busy=$OPTARG ;;
    *) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
case "$runs$busy" in
  *[!0-9]*) echo "RUNS and BUSY are whole numbers" >&2; exit 2 ;;
esac

# A sanitizer build needs its settings to build (the build runs each test program to list its
# tests) and to run; it also runs slower, so ctest gives each test longer, as test.sh does.
timeout=300
if [ "$(basename -- "$dir")" = build-asan ] ||
   grep -qs '^TEZ_SANITIZE:BOOL=ON$' "$dir/CMakeCache.txt"; then
  source scripts/sanitizer-env.sh
  bash scripts/build.sh --sanitize "$dir"
  timeout=600
else
  bash scripts/build.sh "$dir"
fi
export QT_QPA_PLATFORM=offscreen
logs="$dir/stress-logs"
rm -rf -- "$logs"
mkdir -p "$logs"

busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${busy_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  busy_pids=()
}
trap stop_busy EXIT
trap 'exit 130' INT TERM
for _ in $(seq "$busy"); do
  # exec: the process to kill is yes itself, not a subshell that would leave it running.
  (exec yes >/dev/null) &
  busy_pids+=($!)
done
echo "$busy busy processes beside ctest; $runs runs of the suite in $dir."

declare -A failures=()
failed_runs=0
total_start=$SECONDS
for run in $(seq "$runs"); do
  start=$SECONDS
  log="$logs/run-$run.log"
  if ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout "$timeout" >"$log" 2>&1; then
    echo "run $run/$runs: passed ($((SECONDS - start)) s)"
    rm -f -- "$log"
  else
    failed_runs=$((failed_runs + 1))
    # ctest lists the failed tests of its last run as "number:name" lines.
    names=()
    if [ -f "$dir/Testing/Temporary/LastTestsFailed.log" ]; then
      while IFS=: read -r _ name; do
        [ -n "$name" ] || continue
        names+=("$name")
        failures[$name]=$(( ${failures[$name]:-0} + 1 ))
      done <"$dir/Testing/Temporary/LastTestsFailed.log"
    fi
    if [ ${#names[@]} -eq 0 ]; then
      names=("(ctest failed without a failed test, see the log)")
      failures["${names[0]}"]=$(( ${failures[${names[0]}]:-0} + 1 ))
    fi
    echo "run $run/$runs: FAILED ($((SECONDS - start)) s): ${names[*]}  (log: $log)"
  fi
done
stop_busy

echo
echo "$runs runs in $((SECONDS - total_start)) s beside $busy busy processes: $((runs - failed_runs)) passed, $failed_runs failed."
if [ ${#failures[@]} -gt 0 ]; then
  echo "Tests that failed (times out of $runs runs):"
  for name in "${!failures[@]}"; do
    printf '  %3d  %s\n' "${failures[$name]}" "$name"
  done | sort -k2
  exit 1
fi
echo "No test failed."
