#!/usr/bin/env bash
# Runs the tests of a sanitizer build (ctest's arguments follow the build folder). LeakSanitizer's
# own stop-the-world tracer can crash while a test program ends ("Tracer caught signal 11", a
# known fault of the sanitizer runtime, about one exit in several hundred on a busy machine): the
# test has passed and no leak was looked for. When every failed test failed that way and only
# that way, those tests run once more; any other failure, or a second crash, fails the run.
#   lsan-tracer-retry.sh BUILD_DIR [CTEST_ARGS...]
set -uo pipefail
dir=$1
shift
ctest --test-dir "$dir" "$@" && exit 0
status=$?
log=$dir/Testing/Temporary/LastTest.log
failed=$dir/Testing/Temporary/LastTestsFailed.log
[ -s "$failed" ] && [ -s "$log" ] || exit "$status"
while IFS=: read -r _ name; do
  # The test's own part of the log: from its "Testing:" line to its "end time" line.
  part=$(awk -v t="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / && substr($0, index($0, ": ") + 2) == t { f = 1 }
    f { print }
    f && index($0, "\"" t "\" end time") == 1 { exit }' "$log")
  if ! grep -q 'Tracer caught signal 11' <<<"$part" ||
     ! grep -q 'LeakSanitizer has encountered a fatal error' <<<"$part" ||
     ! grep -qF '[  PASSED  ]' <<<"$part" ||
     grep -qE 'FAILED  \]|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|SUMMARY: ' <<<"$part"; then
    exit "$status"
  fi
  echo "== $name passed, then the leak checker's tracer crashed as the program ended: run again"
done <"$failed"
ctest --test-dir "$dir" "$@" --rerun-failed
