#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the program at run time (xdg-email)
# need; does nothing when they are there. clang, its sanitizer runtime (libclang-rt-14-dev) and
# llvm-14 (whose llvm-symbolizer names the lines in a sanitizer's report) are for the sanitizer
# build of scripts/test.sh. openbox, x11-utils and the X extensions' headers (damage, XTest) are for
# the graph window's screen check, which runs on a display of its own under a window manager;
# dbus, at-spi2-core and python3-dbus for its check over the accessibility bus, which drives the
# graph window from another process as an assistive tool does, and xdotool and wmctrl for the keys,
# the mouse and the window manager's close that a tool sends there. libxcb1-dev lets the window kit
# ask the X server itself to show a modal window the window system has not shown.
set -euo pipefail
pkgs=(cmake ninja-build g++ clang libclang-rt-14-dev llvm-14 pkg-config qt6-base-dev
      qt6-base-dev-tools qt6-serialport-dev libssl-dev libgl-dev libgtest-dev xvfb xauth
      poppler-utils fonts-liberation2 openbox x11-utils libxcb-damage0-dev libxcb-xtest0-dev
      xdg-utils dbus dbus-bin at-spi2-core python3-dbus xdotool wmctrl libxcb1-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
