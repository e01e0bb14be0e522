#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix: the program must run from there and
# its manual page must render without a warning.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
page=$prefix/share/man/man1/boam.1

[ "$(printf '5\n3\n' | "$prefix/bin/boam" | grep -ac 'is 7!')" = 1 ] ||
    { echo "installed boam did not report the sum"; exit 1; }

warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "man page warnings: $warnings"; exit 1; }

text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" NOTES; do
    grep -q "^$heading" <<<"$text" || { echo "man page lacks $heading"; exit 1; }
done
grep -q 'LC_ALL=C boam' <<<"$text" || { echo "man page lacks how to get the raw bytes"; exit 1; }
echo "1 passed, 0 failed"
