#!/bin/sh
# SPDX-License-Identifier: MIT
# Wine for the Windows suite, in a prefix of the build's own that fetches
# neither Mono nor Gecko, and writes no menu entries into the home folder:
#
#   wine.sh PREFIX start          the prefix made afresh (the suite's first test)
#   wine.sh PREFIX run PROGRAM..  a program in it
#   wine.sh PREFIX stop           the suite's last test: the server ended,
#                                 and its folder in TMPDIR removed
#
# Wine's server and its helper processes outlive the program they were
# started for and keep its standard handles open. Started here, with their
# handles on /dev/null, they serve every test of the run, and no test waits
# for a pipe that a helper still holds.
set -eu
export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
step=$2
shift 2
case "$step" in
start)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Lingers a while after the last program, should the stop never come.
    wineserver --persistent=60 </dev/null >/dev/null 2>&1
    wine wineboot --init </dev/null >/dev/null 2>&1
    ;;
run)
    exec wine "$@"
    ;;
stop)
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    # The server keeps its socket in TMPDIR, in a folder named after the
    # prefix's device and inode, inside a folder of Wine's own making.
    [ -d "$WINEPREFIX" ] || exit 0
    server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for folder in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
        [ -d "$folder" ] || continue
        rm -rf "$folder"
        rmdir "$(dirname "$folder")" 2>/dev/null || true
    done
    ;;
esac
