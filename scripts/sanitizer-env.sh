# The sanitizers' settings for running the build-asan/ programs; sourced by test.sh and
# stress-test.sh (`source scripts/sanitizer-env.sh` before running ctest there by hand).
# Building needs them too: the build runs each test program to list its tests.
#
# Every finding ends the program that made it, with its stack; leaks are looked for at exit, and
# the suppressions name only leaks inside Qt and the system's libraries.
_tez_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$_tez_root/tests/lsan.supp
unset _tez_root
if [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
