#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DOS machine: the size of machine.wasm, raw and with brotli; its
# instructions per second natively and as wasm under Node; and BOAM.COM's
# 65,535 slogan lines to a file on build/dosrun and in DOSBox.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

raw=$(stat -c %s "$build/machine.wasm")
compressed=$(brotli -c --best "$build/machine.wasm" | wc -c)
echo "machine.wasm: $raw bytes, $compressed with brotli (aim: at most 24 KB and 10 KB)"

"$build/bench/machine_speed"
node bench/machine_speed.mjs "$build/machine.wasm" bench/machine_loop.h

printf '0\r\n-1\r\n' >"$work/LONG.IN"
cp "$build/BOAM.COM" "$work/BOAM.COM"
cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
[cpu]
cycles=max
[mixer]
nosound=true
[autoexec]
mount c "$work"
c:
BOAM.COM < LONG.IN > LONG.OUT
exit
CONF
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# DOSBox's time includes its start; an empty boot shows how much.
sed 's/^BOAM.COM .*//' "$work/dosbox.conf" >"$work/empty.conf"
hyperfine --style basic --runs 5 --export-json "$work/long.json" \
    -n dosrun "$build/dosrun $work/BOAM.COM <$work/LONG.IN >$work/dosrun.out" \
    -n dosbox "dosbox -conf $work/dosbox.conf -exit >/dev/null 2>&1" \
    -n dosbox-empty "dosbox -conf $work/empty.conf -exit >/dev/null 2>&1"
cmp -s "$work/dosrun.out" "$work/LONG.OUT" || { echo "dosrun and DOSBox wrote different bytes"; exit 1; }
python3 - "$work/long.json" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"65,535 lines to a file (medians): dosrun {runs['dosrun']:.3f} s, DOSBox {runs['dosbox']:.3f} s"
      f" ({runs['dosbox'] - runs['dosbox-empty']:.3f} s past its start)")
PY
