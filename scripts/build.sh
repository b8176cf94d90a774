#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given): everything, or only the targets named
# after the folder.
#
#   build.sh [--werror] [--sanitize] [DIR [TARGET...]]
#     --werror    warnings in the project's own code are errors (the folder keeps this setting)
#     --sanitize  clang with AddressSanitizer and UndefinedBehaviorSanitizer, into build-asan/
#                 unless a folder is given
#   TEZ_JOBS      parallel compile jobs (default: one per processor)
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
sanitize=0
while [ $# -gt 0 ]; do
  case "$1" in
    --werror) options+=(-DTEZ_WERROR=ON); shift ;;
    --sanitize) sanitize=1; shift ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--werror] [--sanitize] [DIR [TARGET...]]" >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ "$sanitize" = 1 ]; then
  dir=${1:-build-asan}
  # The compiler is fixed when a folder is first configured; the sanitizers are clang's.
  options+=(-DCMAKE_CXX_COMPILER=clang++ -DTEZ_SANITIZE=ON)
else
  dir=${1:-build}
fi
targets=("${@:2}")
jobs=${TEZ_JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j"$jobs" --target "${targets[@]}"
else
  cmake --build "$dir" -j"$jobs"
fi
