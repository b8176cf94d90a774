#!/usr/bin/env bash
# Installs what is missing, builds what the demo needs, creates the demo application folder
# ./demo with its demonstration runs when it is not there yet, starts the logger simulator on a
# pseudo-terminal as the demo's COM1 and starts the program in the demo folder on the current
# display. The simulator stops when the program ends.
#
#   run-demo.sh [--block | --byte]   the download mode of the demo's setup (default: --byte,
#                                    the safe mode; --block is the fast one)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=byte
for arg in "$@"; do
  case "$arg" in
    --block) mode=block ;;
    --byte) mode=byte ;;
    *) echo "usage: $0 [--block | --byte]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
# Only what the demo runs: the program, the demo folder's makers and the logger simulator.
bash scripts/build.sh build tez make-demo make-demo-runs logger-sim demo-download-mode
if [ ! -d demo ]; then
  # The folder gets its demonstration runs once, when it is made: a run the user deletes later
  # stays deleted. It is made aside and moved into place whole, so a failed attempt leaves no
  # folder without runs behind.
  new=$(mktemp -d demo.new.XXXXXX)
  chmod 755 "$new"
  if ./build/tools/make-demo "$new" >/dev/null && ./build/tools/make-demo-runs "$new" >/dev/null; then
    mv "$new" demo
    echo "Demo folder created: $(pwd)/demo"
  else
    rm -rf -- "$new"
    echo "Could not create the demo folder." >&2
    exit 1
  fi
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: set DISPLAY (or run under xvfb-run) to see the program." >&2
  exit 1
fi

# The logger: data type 43, paced like the real 9600-baud line, reached through a link in the
# demo folder that COM1 names.
demo=$(pwd)/demo
link="$demo/logger-sim.tty"
simlog=$(mktemp)
./build/tools/loggersim/logger-sim --type 43 --link "$link" >"$simlog" 2>&1 &
sim_pid=$!
stop_simulator() {
  if kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -f "$simlog"
}
trap stop_simulator EXIT
for _ in $(seq 50); do
  [ -e "$link" ] && break
  sleep 0.1
done
if [ ! -e "$link" ]; then
  echo "The logger simulator did not start:" >&2
  cat "$simlog" >&2
  exit 1
fi
cat >"$demo/ComPorts.cfg" <<CFG
# COM1 is the logger simulator that scripts/run-demo.sh starts.
COM1=$link
CFG
./build/tools/loggersim/demo-download-mode demo "$mode"
echo "Logger simulator on $(head -n 1 "$simlog") as COM1, $mode download mode."
echo "Choose Communications > Download Data (F8) to download its run."

cd demo
../build/tez
