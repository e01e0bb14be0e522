#!/bin/sh
# SPDX-License-Identifier: MIT
# The suite's temporary folder, inside the build, given to every test as
# TMPDIR, so that nothing a test or a program it starts makes lands outside
# the build:
#
#   scratch.sh FOLDER start    made afresh, before the first test
#   scratch.sh FOLDER end      after the last: whatever is left in it is
#                              named, then removed, and the test fails
set -eu
folder=$1
case "$2" in
start)
    rm -rf "$folder"
    mkdir -p "$folder"
    ;;
end)
    left=$(find "$folder" -mindepth 1 -maxdepth 2 2>/dev/null | sort)
    rm -rf "$folder"
    if [ -n "$left" ]; then
        echo "left in the temporary folder by the tests:"
        echo "$left"
        exit 1
    fi
    ;;
esac
