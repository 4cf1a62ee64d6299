#!/usr/bin/env bash
# Takes the README's screenshots: runs the ./run demo under Xvfb, drives both windows with
# xdotool and saves pictures into docs/screenshots/. Needs xvfb, xdotool and imagemagick.
#   xvfb-run -a -s '-screen 0 1700x1000x24' scripts/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=docs/screenshots
mkdir -p "$out"

./run > build/screenshots-run.log 2>&1 &
run_pid=$!
trap 'kill -INT $run_pid 2>/dev/null || true; sleep 3' EXIT

window() { xdotool search --sync --name "$1" | head -1; }
shot() { sleep 0.7; import -window root -crop 1600x560+0+0 +repage "$out/$1.png"; }
close_upgrade_notices() {
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    w=$(xdotool search --name "Upgrade Available" | head -1 || true)
    [ -n "$w" ] || { sleep 0.5; continue; }
    xdotool mousemove --window "$w" 149 196 click 1 2>/dev/null || true; sleep 0.5
  done
}

cashel=$(window "Cashel >> Norvane"); drafton=$(window "Norvane >> Drafton")
sleep 2; close_upgrade_notices
xdotool windowmove "$cashel" 0 20; xdotool windowmove "$drafton" 800 20
sleep 1

# Drafton: a check to the demo mailbox (coordinates relative to Drafton's window).
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }
click "$drafton" 300 198; xdotool key ctrl+a; xdotool type --delay 15 "Grace Hopper"
click "$drafton" 549 198; xdotool key ctrl+a; xdotool type --delay 15 "1234.56"
click "$drafton" 177 286; xdotool type --delay 15 "Compiler consulting"
click "$drafton" 244 379; xdotool key ctrl+a; xdotool type --delay 15 "demo@norvane.example"
shot 1-drafton-check
click "$drafton" 525 381   # Send Check
sleep 3; shot 2-drafton-sent
status=$(xdotool search --name "Send Status" | head -1 || true)
[ -z "$status" ] || xdotool windowunmap "$status" 2>/dev/null || true
sleep 1

# Cashel: fetch the check, then print it (to PDF files in the demo).
click "$cashel" 81 92; sleep 3; shot 3-cashel-check
click "$cashel" 81 148; sleep 3
pdf=$(ls -t build/demo/printed/*.pdf | head -1)
pdftoppm -r 70 -png -f 1 -l 1 -x 0 -y 0 -W 595 -H 280 "$pdf" "$out/4-printed-check"
mv "$out/4-printed-check-1.png" "$out/4-printed-check.png" 2>/dev/null || true
echo "screenshots in $out"
