#!/bin/sh
# The Wine prefix of one test run, made afresh: the first test of the
# Windows suite (start), and its last (stop).
#
# Wine's server and its helper processes outlive the program they were
# started for and keep its standard handles open. Started here, with their
# handles on /dev/null, they serve every test of the run, and no test waits
# for a pipe that a helper still holds.
set -eu
case "$1" in
start)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # Lingers a while after the last program, should the stop never come.
    wineserver --persistent=60 </dev/null >/dev/null 2>&1
    wine wineboot --init </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver --kill 2>/dev/null || true
    ;;
esac
