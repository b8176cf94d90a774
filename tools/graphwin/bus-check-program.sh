#!/usr/bin/env bash
# The check over the accessibility bus on the program itself: an application folder with
# demonstration runs is made, and the program, started in a copy of it, is driven from its main
# window (bus-check.sh, bus_check.py --in). The folder is removed when the check ends.
#   bus-check-program.sh TEZ MAKE_DEMO MAKE_DEMO_RUNS [ARGS...]   (ARGS: those of bus_check.py)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 3 ] || { echo "usage: $0 TEZ MAKE_DEMO MAKE_DEMO_RUNS [ARGS...]" >&2; exit 2; }
tez=$1 make_demo=$2 make_runs=$3
shift 3
folder=$(mktemp -d)
trap 'rm -rf -- "$folder"' EXIT
"$make_demo" "$folder" >/dev/null
"$make_runs" "$folder" >/dev/null
"$here/bus-check.sh" "$tez" --in "$folder" "$@"
