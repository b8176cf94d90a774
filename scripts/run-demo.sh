#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo application folder ./demo when it is not
# there yet, and starts the program in it on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
if [ ! -d demo ]; then
  ./build/tools/make-demo demo
fi
# A few stored runs to choose from; runs already there are kept.
./build/tools/make-demo-runs demo >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the program." >&2
  exit 1
fi
cd demo
exec ../build/tez
