#!/usr/bin/env bash
# scripts/lsan-tracer-retry.sh against crafted test programs in a ctest project of their own: each
# prints, run after run, what a test program of the sanitizer build prints (a pass, the leak
# checker's tracer crashing after the pass, a failed assertion, a leak) and ends as told (a
# status or a signal). Only a test that ended with LeakSanitizer's status 1 and shows the tracer's
# crash alone may run again, and only when every failed test is one; nothing else is announced.
#   lsan_tracer_retry_test.sh RETRY_SCRIPT CMAKE CTEST
set -u
script=$1 cmake=$2 ctest=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The crafted test program: crafted.sh RUNS_FILE END... plays its Nth END on its Nth run.
cat >"$work/crafted.sh" <<'EOF'
#!/usr/bin/env bash
runs=$1
shift
echo x >>"$runs"
n=$(wc -l <"$runs")
end=${!n:-pass}
passed() { echo '[==========] 1 test from 1 test suite ran. (5 ms total)'; echo '[  PASSED  ] 1 test.'; }
tracer() {
  echo 'Tracer caught signal 11: addr=0x0 pc=0x7f3a9c1d2e3f sp=0x7f3a9b0ff000' >&2
  echo '==4242==LeakSanitizer has encountered a fatal error.' >&2
  echo '==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1' >&2
  echo '==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)' >&2
}
case $end in
  pass) passed; exit 0 ;;
  tracer) passed; tracer; exit 1 ;;
  tracer-segv) passed; tracer; kill -SEGV $$ ;;
  tracer-23) passed; tracer; exit 23 ;;
  tracer-unpassed) tracer; exit 1 ;;
  tracer-leak) passed; tracer
    echo '==4242==ERROR: LeakSanitizer: detected memory leaks' >&2
    echo 'SUMMARY: AddressSanitizer: 8 byte(s) leaked in 1 allocation(s).' >&2; exit 1 ;;
  tracer-twice) passed; tracer; tracer; exit 1 ;;
  assert) echo 'a_test.cpp:12: Failure'; echo '[  FAILED  ] Crafted.Test'; exit 1 ;;
esac
EOF

failures=0
# check NAME EXPECTED_STATUS ANNOUNCED TEST=ENDS...: TEST runs its ENDS (comma-separated) in
# turn; the script's status must be 0 or not (EXPECTED_STATUS "0" or "fail"), the tests it
# announces as run again exactly ANNOUNCED (space-separated), and each test must have run once
# more than its first run only when announced.
check() {
  local name=$1 expect=$2 announced=$3
  shift 3
  local project=$work/$name
  mkdir -p "$project/runs"
  {
    echo 'cmake_minimum_required(VERSION 3.20)'
    echo 'project(crafted NONE)'
    echo 'enable_testing()'
    local t
    for t in "$@"; do
      echo "add_test(NAME ${t%%=*} COMMAND bash $work/crafted.sh $project/runs/${t%%=*} ${t#*=})" |
        sed 's/,/ /g'
    done
  } >"$project/CMakeLists.txt"
  "$cmake" -S "$project" -B "$project/build" >/dev/null || { echo "$name: cannot configure"; exit 2; }
  PATH=$(dirname "$ctest"):$PATH bash "$script" "$project/build" >"$project/out" 2>&1
  local status=$?
  local got
  got=$(sed -n 's/^== \(.*\) passed, then .*: run again$/\1/p' "$project/out" | sort | xargs)
  local wrong=()
  if [ "$expect" = 0 ] && [ "$status" != 0 ]; then wrong+=("status $status, 0 expected"); fi
  if [ "$expect" = fail ] && [ "$status" = 0 ]; then wrong+=("status 0, a failure expected"); fi
  if [ "$got" != "$(xargs -n1 <<<"$announced" | sort | xargs)" ]; then
    wrong+=("announced \"$got\", \"$announced\" expected")
  fi
  for t in "$@"; do
    t=${t%%=*}
    local runs expected=1
    runs=$(wc -l <"$project/runs/$t")
    if [[ " $announced " == *" $t "* ]]; then expected=2; fi
    if [ "$runs" != "$expected" ]; then wrong+=("$t ran $runs times, $expected expected"); fi
  done
  if [ ${#wrong[@]} -gt 0 ]; then
    failures=$((failures + 1))
    echo "FAILED $name: ${wrong[*]}"
    sed 's/^/    /' "$project/out"
  else
    echo "ok $name"
  fi
}

check all-pass 0 "" a=pass b=pass
check tracer-then-pass 0 "a" a=tracer,pass b=pass
check two-tracers-then-pass 0 "a b" a=tracer,pass b=tracer,pass c=pass
check tracer-twice-in-a-row fail "a" a=tracer,tracer
check segv-with-tracer-text fail "" a=tracer-segv,pass
check tracer-and-a-failed-assertion fail "" a=tracer,pass b=assert,pass
check tracer-with-another-status fail "" a=tracer-23,pass
check tracer-without-a-pass fail "" a=tracer-unpassed,pass
check tracer-and-a-leak fail "" a=tracer-leak,pass
check two-tracer-crashes-in-one-run fail "" a=tracer-twice,pass
check a-failed-assertion-alone fail "" a=assert,pass

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case held"
