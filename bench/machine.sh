#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DOS machine: the size of machine.wasm, raw and with brotli; its
# instructions per second natively and as wasm under Node; how long the
# page's budget holds it for programs that ask much of one instruction or
# call, and dosrun's time to a limit for two of them; BOAM.COM's size and
# its instructions per slogan line on the machine as an 8086, each against
# the 80386-only build it replaced; and BOAM.COM's 65,535 slogan lines to a
# file on build/dosrun as an 8086 and as an 80386, in DOSBox, and under
# DOSBox-X as an 8086.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

raw=$(stat -c %s "$build/machine.wasm")
compressed=$(brotli -c --best "$build/machine.wasm" | wc -c)
echo "machine.wasm: $raw bytes, $compressed with brotli (aim: at most 24 KB and 10 KB)"

"$build/bench/machine_speed"
node bench/machine_speed.mjs "$build/machine.wasm" bench/machine_loop.h
node bench/machine_budget.mjs "$build/machine.wasm" bench/machine_loop.h

# dosrun to a limit of 10 million: a plain jump to itself against the REP
# STOSW of FFFFh words and function 09h on 64 KB with no '$', each stopped
# at the limit (status 125, so hyperfine is told to let it be).
printf '\xEB\xFE' >"$work/PLAIN.COM"
printf '\xB8\x00\x20\x8E\xC0\xB9\xFF\xFF\x31\xFF\xF3\xAB\xEB\xF7' >"$work/STOSW.COM"
printf '\xB8\x00\x20\x8E\xD8\xB4\x09\x31\xD2\xCD\x21\xEB\xFC' >"$work/DOLLAR.COM"
hyperfine --style basic --runs 5 --ignore-failure --export-json "$work/limit.json" \
    -n plain "$build/dosrun --limit 10000000 $work/PLAIN.COM" \
    -n stosw "$build/dosrun --limit 10000000 $work/STOSW.COM" \
    -n dollar "$build/dosrun --limit 10000000 $work/DOLLAR.COM >/dev/null" >/dev/null 2>&1
python3 - "$work/limit.json" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"dosrun --limit 10000000 (medians): a plain loop {runs['plain']:.3f} s,"
      f" REP STOSW {runs['stosw']:.3f} s, function 09h with no '$' to NUL {runs['dollar']:.3f} s")
PY

# The 80386-only BOAM.COM of commit 5b392cff2b8c9e85470dfa919f53c6fb9fe3e527,
# the last before the 8086 build, measured once with com_instructions 386.
baseline_size=2001
baseline_per_line=9.0
size=$(stat -c %s "$build/BOAM.COM")
echo "BOAM.COM: $size bytes, against $baseline_size of the 80386-only build (limit 8192, aim 4096)"
for model in 8086 386; do
    per_line=$("$build/bench/com_instructions" $model "$build/BOAM.COM")
    python3 -c "import sys; n = float(sys.argv[1]); print(f'BOAM.COM per slogan line on the machine as the $model: {n:.1f} instructions,'
        f' {n / $baseline_per_line:.2f} times the 80386-only build on the 386 ($baseline_per_line; aim: at most 2 times)')" "$per_line"
done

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
    -n dosrun-8086 "$build/dosrun --cpu 8086 $work/BOAM.COM <$work/LONG.IN >$work/dosrun-8086.out" \
    -n dosbox "dosbox -conf $work/dosbox.conf -exit >/dev/null 2>&1" \
    -n dosbox-empty "dosbox -conf $work/empty.conf -exit >/dev/null 2>&1"
cmp -s "$work/dosrun.out" "$work/LONG.OUT" || { echo "dosrun and DOSBox wrote different bytes"; exit 1; }
cmp -s "$work/dosrun-8086.out" "$work/LONG.OUT" || { echo "dosrun as an 8086 and DOSBox wrote different bytes"; exit 1; }
python3 - "$work/long.json" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"65,535 lines to a file (medians): dosrun {runs['dosrun']:.3f} s as an 80386,"
      f" {runs['dosrun-8086']:.3f} s as an 8086; DOSBox {runs['dosbox']:.3f} s"
      f" ({runs['dosbox'] - runs['dosbox-empty']:.3f} s past its start)")
PY
# The player's engines come with the page's npm packages (make complete).
if [ -d web/node_modules/js-dos/dist ]; then
    JS_DOS_DIST=web/node_modules/js-dos/dist node bench/dosbox_x_long.mjs "$build/BOAM.COM" "$work/dosrun-8086.out"
else
    echo "DOSBox-X: left out, web/node_modules has no js-dos (make complete installs it)"
fi
