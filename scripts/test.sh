#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test headless, twice: built by g++ into
# build/, then built by clang with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/. Warnings in the project's own code are errors in both builds. This is what CI runs.
#
#   test.sh              both
#   test.sh --plain      only the g++ build and its run
#   test.sh --sanitize   only the sanitizer build and its run
#   TEZ_JOBS             parallel compile jobs and tests (default: one per processor)
set -euo pipefail
cd "$(dirname "$0")/.."

plain=1
sanitize=1
case "${1:-}" in
  "") ;;
  --plain) sanitize=0 ;;
  --sanitize) plain=0 ;;
  *) echo "usage: $0 [--plain | --sanitize]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=${TEZ_JOBS:-$(nproc)}

if [ "$plain" = 1 ]; then
  echo "== g++ build and tests (build/)"
  bash scripts/build.sh --werror build
  ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300
fi

if [ "$sanitize" = 1 ]; then
  echo "== clang build with AddressSanitizer and UndefinedBehaviorSanitizer, and tests (build-asan/)"
  source scripts/sanitizer-env.sh
  bash scripts/build.sh --werror --sanitize build-asan
  bash scripts/lsan-tracer-retry.sh build-asan --output-on-failure -j"$jobs" --timeout 600
fi
