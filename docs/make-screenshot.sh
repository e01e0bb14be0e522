#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes docs/dos-console.png: BOAM.COM at the console of a real DOSBox
# window on a virtual X display, the answers typed by xdotool.
# Needs: dosbox xvfb xdotool imagemagick, and a built build/BOAM.COM.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
display=:${SCREENSHOT_DISPLAY:-77}
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

cp "$root/build/BOAM.COM" "$work/"
cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[render]
aspect=false
scaler=none
[cpu]
cycles=max
[mixer]
nosound=true
[autoexec]
mount c "$work"
c:
cls
BOAM
CONF

# Waits up to ten seconds for a command to succeed.
wait_for() { for _ in $(seq 50); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done; return 1; }

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
wait_for env DISPLAY="$display" xdotool getmouselocation
DISPLAY=$display SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" >/dev/null 2>&1 &
wait_for env DISPLAY="$display" xdotool search --class dosbox
window=$(DISPLAY=$display xdotool search --class dosbox | head -n 1)
sleep 2 # let DOS boot and the first prompt appear
keys() { DISPLAY=$display xdotool windowfocus --sync "$window" type --delay 120 "$1"; }
enter() { DISPLAY=$display xdotool windowfocus --sync "$window" key Return; }

keys "40"; enter; sleep 1
keys "3"; enter; sleep 2
DISPLAY=$display import -window "$window" "$root/docs/dos-console.png"
echo "wrote docs/dos-console.png"
