#!/usr/bin/env bash
# Runs the tests of a sanitizer build (ctest's arguments follow the build folder). LeakSanitizer's
# own stop-the-world tracer can crash while a test program ends ("Tracer caught signal 11", a
# known fault of the sanitizer runtime, about one exit in several hundred on a busy machine): the
# test has passed and no leak was looked for, and the runtime ends the program with its exit
# status, 1. A failed test is taken for that crash only when it ended with status 1 (not by a
# signal, not at a time-out) and its output holds gtest's "[  PASSED  ]" and, of the sanitizers,
# the tracer's crash and nothing else. When every failed test is such a crash, those tests run
# once more; any other failure, or a second crash, fails the run, and then nothing runs again.
#   lsan-tracer-retry.sh BUILD_DIR [CTEST_ARGS...]
set -uo pipefail
dir=$1
shift
# As a dashboard run (-T Test), ctest keeps each test's exit status and signal in Test.xml; its
# plain log has only "Test Failed.". It finds no dashboard configuration and says so: not news.
ctest --test-dir "$dir" -T Test --no-compress-output "$@" \
  2> >(grep -v --line-buffered 'DartConfiguration\.tcl' >&2) && exit 0
status=$?
tag=$(head -n 1 "$dir/Testing/TAG" 2>/dev/null)
log=$dir/Testing/Temporary/LastTest_$tag.log
failed=$dir/Testing/Temporary/LastTestsFailed_$tag.log
xml=$dir/Testing/$tag/Test.xml
[ -n "$tag" ] && [ -s "$xml" ] && [ -s "$failed" ] && [ -s "$log" ] || exit "$status"

# Each failed test's end as ctest saw it: "name<TAB>Exit Code<TAB>Exit Value" ("Failed" and the
# status for a program that exited, "SEGFAULT", "Timeout"... otherwise).
ends=$(awk '
  function text(s) {
    sub(/^[ \t]*<[^>]*>/, "", s); sub(/<\/[^>]*>[ \t]*$/, "", s)
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  /<Test Status="/ { name = ""; code = ""; value = ""; want = "" }
  /^[ \t]*<Name>/ && name == "" { name = text($0) }
  /name="Exit Code"/ { want = "code"; next }
  /name="Exit Value"/ { want = "value"; next }
  /^[ \t]*<Value>/ && want == "code" { code = text($0); want = "" }
  /^[ \t]*<Value>/ && want == "value" { value = text($0); want = "" }
  /<\/Test>/ && name != "" { print name "\t" code "\t" value; name = "" }' "$xml")

tracerCrash() { # name: true when the test ended as the tracer's crash alone
  local name=$1 end part sanitizer
  end=$(awk -F'\t' -v t="$name" '$1 == t { print $2 "\t" $3; exit }' <<<"$ends")
  [ "$end" = $'Failed\t1' ] || return 1
  # The test's own output in the log: between its "Output:" rule and "<end of output>".
  part=$(awk -v t="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Testing: / { f = substr($0, index($0, ": ") + 2) == t; o = 0; next }
    f && $0 == "Output:" { o = 1; getline; next }
    f && $0 == "<end of output>" { exit }
    f && o { print }' "$log")
  grep -qE '^\[  PASSED  \] [0-9]+ tests?\.' <<<"$part" || return 1
  ! grep -qF '[  FAILED  ]' <<<"$part" || return 1
  ! grep -qE 'runtime error:|ERROR: [A-Za-z]+Sanitizer|SUMMARY: ' <<<"$part" || return 1
  # What the sanitizers said: exactly the tracer's crash, then the runtime's fatal error and its
  # hints.
  sanitizer=$(grep -E '^(==[0-9]+==|Tracer caught signal)' <<<"$part" | grep -vE '^==[0-9]+==HINT: ')
  [ "$(wc -l <<<"$sanitizer")" = 2 ] &&
    sed -n 1p <<<"$sanitizer" | grep -qE '^Tracer caught signal 11: ' &&
    sed -n 2p <<<"$sanitizer" | grep -qE '^==[0-9]+==LeakSanitizer has encountered a fatal error\.$'
}

names=()
while IFS=: read -r _ name; do
  tracerCrash "$name" || exit "$status"
  names+=("$name")
done <"$failed"
for name in "${names[@]}"; do
  echo "== $name passed, then the leak checker's tracer crashed as the program ended: run again"
done
ctest --test-dir "$dir" "$@" --rerun-failed
