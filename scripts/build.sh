#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as the first argument): everything, or
# only the targets named after the folder.
#
#   build.sh [DIR [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
targets=("${@:2}")
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" -j"$(nproc)"
fi
