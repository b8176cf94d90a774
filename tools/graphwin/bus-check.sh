#!/usr/bin/env bash
# Drives a program from another process over the accessibility bus (bus_check.py), on a display
# of its own under a window manager (screen-check.sh) and with a D-Bus session bus of its own,
# whose services start the accessibility bus and its registry (at-spi2-core) when first asked.
# Everything it started is gone when it ends.
#   bus-check.sh PROGRAM [ARGS...]      (the arguments of bus_check.py)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed (scripts/install-deps.sh)" >&2; exit 2; }
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is not installed (scripts/install-deps.sh)" >&2; exit 2; }
# Debian's own Python, which has Debian's dbus-python; not whichever python comes first on PATH.
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "python3-dbus is not installed (scripts/install-deps.sh)" >&2; exit 2; }
# The accessibility bus is the one the new session bus starts, never one named from outside.
unset AT_SPI_BUS_ADDRESS
exec "$here/screen-check.sh" dbus-run-session -- /usr/bin/python3 -B "$here/bus_check.py" "$@"
