#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make bench: build/boam against the write-call floor (bench/reference),
# side by side in one hyperfine run per workload, the instructions of its own
# per slogan line as callgrind counts them, peak memory, and the machine's
# figures.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '0\n-1\n' >"$work/long.in"
printf '5\n3\n' >"$work/normal.in"

# Same bytes out, or the comparison means nothing.
"$build/boam" <"$work/normal.in" >"$work/boam.out"
"$build/bench/reference" 3 7 file >"$work/reference.out"
cmp -s "$work/boam.out" "$work/reference.out" || { echo "outputs differ"; exit 1; }

hyperfine --style basic --warmup 20 --runs 300 --export-json "$work/long.json" \
    -n boam "$build/boam <$work/long.in >/dev/null" \
    -n reference "$build/bench/reference 65535 2 device >/dev/null"
hyperfine --style basic --warmup 20 --runs 300 --export-json "$work/normal.json" \
    -n boam "$build/boam <$work/normal.in >$work/boam.out" \
    -n reference "$build/bench/reference 3 7 file >$work/reference.out"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]

def ratio(name):
    # Medians: a run or two slowed by the machine moves a mean, not a median.
    runs = {r["command"]: r for r in json.load(open(f"{work}/{name}.json"))["results"]}
    return runs["boam"]["median"] / runs["reference"]["median"]

long_ratio = ratio("long")
normal_ratio = ratio("normal")
print()
print(f"count -1 to /dev/null:  boam/reference = {long_ratio:.3f} (medians)  (aim: at most 1.05)")
print(f"count 3 to a file:      boam/reference = {normal_ratio:.3f} (medians)")
PY

# The wall ratio moves by several per cent from run to run; callgrind's count
# of user-space instructions does not. A slogan line's cost is the growth from
# count 0 to count 4000, less the same growth of the floor.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : *//p'
}
printf '0\n0\n' >"$work/count0.in"
printf '0\n4000\n' >"$work/count4000.in"
boam0=$(instructions "$build/boam" <"$work/count0.in")
boam4000=$(instructions "$build/boam" <"$work/count4000.in")
reference0=$(instructions "$build/bench/reference" 0 2 device)
reference4000=$(instructions "$build/bench/reference" 4000 2 device)
python3 - "$boam0" "$boam4000" "$reference0" "$reference4000" <<'PY'
import sys
boam0, boam4000, ref0, ref4000 = map(int, sys.argv[1:])
boam, ref = (boam4000 - boam0) / 4000, (ref4000 - ref0) / 4000
print(f"per slogan line (callgrind): boam {boam:.1f}, reference {ref:.1f} instructions;"
      f" boam's own {boam - ref:.1f} (goal: at most 40)")
PY

# Peak memory must not grow with the count (GNU time: maximum resident set).
printf '5\n0\n' >"$work/zero.in"
for answers in zero long; do
    /usr/bin/time -f "%M" -o "$work/$answers.rss" "$build/boam" <"$work/$answers.in" >/dev/null
done
echo "peak memory (max RSS): count 0: $(cat "$work/zero.rss") KiB, count -1: $(cat "$work/long.rss") KiB"

echo
bench/machine.sh "$build"
