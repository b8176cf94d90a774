#!/usr/bin/env bash
# Downloads a run through the real windows of the demo and takes screenshots of the way, for a
# person to look at: the date box, the dialog, the wheel question, the download under way, the
# run title box, "Download Saved" and the graph on the new run. Needs xdotool and ImageMagick.
#
#   xvfb-run -a -s "-screen 0 1400x900x24" tools/loggersim/look_at_download.sh OUTDIR [--byte|--block]
set -u
cd "$(dirname "$0")/../.."
out=${1:?output folder}
mode=${2:---byte}
mkdir -p "$out"
bash scripts/run-demo.sh "$mode" >"$out/demo.log" 2>&1 &
shot() { import -window root "$out/${mode#--}-$1.png"; echo "shot $1"; }
waitwin() { # window name pattern, seconds
  for _ in $(seq $(($2 * 10))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
focus() { # a window manager wants the window activated; bare X takes the focus
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}
answer() { # focus the box and press Return
  focus "$1"
  xdotool key Return
}
main=$(waitwin '^DATA ACQUISITION SYSTEM' 300) || { echo "no main window"; exit 1; }
sleep 3
shot 01-main
# The toolbar's "Download OBC", wherever a window manager put the window.
xdotool mousemove --window "$main" 201 34 click 1
w=$(waitwin '^Date: ' 10) && { shot 02-datebox; answer "$w"; }
dl=$(waitwin '^Download Data$' 10) || { echo "no download dialog"; exit 1; }
sleep 1
shot 03-dialog
answer "$dl" # "Start Download" is the default button
w=$(waitwin 'Front Wheel Dimeter' 15) && { shot 04-wheel; answer "$w"; }
w=$(waitwin '^Warning$' 15) && { shot 05-warning; answer "$w"; }
sleep 8
shot 06-downloading
sleep 30
shot 07-downloading
w=$(waitwin '^Run Title$' 200) || { echo "no run title box"; exit 1; }
shot 08-title
focus "$w"
xdotool key ctrl+a
xdotool type --delay 30 "${TITLE:-1 Demo pass}"
xdotool key Return
w=$(waitwin '^Download Saved$' 20) && { shot 09-saved; answer "$w"; }
sleep 5
shot 10-graph
