#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release of BUILD/dist built again in a second clone of the repository,
# at another path, under another umask and time zone: every file must have
# the same bytes. On a difference it names the files that differ and shows
# the start of what diffoscope finds in each.
#   packaging/reprocheck.sh BUILD
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
other=$build/reprocheck/a/path/of/another/length/boam

rm -rf "$build/reprocheck"
mkdir -p "$(dirname "$other")"
git clone --quiet --no-local "$source_dir" "$other"
(umask 077 && cd "$other" && TZ=Pacific/Kiritimati make dist)

names() { cut -c67- "$1/SHA256SUMS"; }
if ! diff -q <(names "$build/dist") <(names "$other/build/dist") >/dev/null; then
    echo "reprocheck: the two releases hold different files:" >&2
    diff <(names "$build/dist") <(names "$other/build/dist") >&2 || true
    exit 1
fi
differ=()
while IFS= read -r line; do
    grep -qxF -- "$line" "$other/build/dist/SHA256SUMS" || differ+=("${line:66}")
done <"$build/dist/SHA256SUMS"
if ((${#differ[@]} > 0)); then
    echo "reprocheck: these files differ between $build/dist and $other/build/dist:" >&2
    for file in "${differ[@]}"; do
        echo "== $file" >&2
        if command -v diffoscope >/dev/null 2>&1; then
            diffoscope --text - "$build/dist/$file" "$other/build/dist/$file" 2>&1 | head -n 40 >&2 || true
        fi
    done
    exit 1
fi
rm -rf "$build/reprocheck"
echo "reprocheck: a second clone at another path gave the same $(wc -l <"$build/dist/SHA256SUMS") files"
