#!/bin/sh
# SPDX-License-Identifier: MIT
# The translator judged against the host compiler on programs no one here
# wrote: for each seed, csmith's random C program is built by gcc (ILP32, as
# wasm32 is) and run here, and built by clang for wasm32, translated to 8086
# code, assembled by nasm and run on the machine as an 8086. Both must write
# the same checksum line.
#
#   judge.sh WORK TOOLS SEED...      every seed; fails if one differs
#   judge.sh --for SECONDS WORK TOOLS    random seeds until the time is up
#
# TOOLS is a file of shell assignments naming the programs (CSMITH, GCC,
# CLANG, WASM_LD, TRANSLATOR, NASM, DOSRUN) and this folder (HERE). WORK, a
# folder under the build tree, keeps each seed's files, which a failure
# names; a seed that agrees leaves none.
set -u

seconds=
if [ "$1" = --for ]; then
    seconds=$2
    shift 2
fi
work=$1
. "$2"
shift 2

# Small programs: one 64 KiB segment holds the code and the data, and the
# machine runs an 8086's instructions one by one. No floats (the default).
CSMITH_OPTIONS="--no-argc --max-funcs 8 --max-array-dim 2 --max-array-len-per-dim 8
                --max-block-depth 4 --max-expr-complexity 8 --max-struct-fields 6"
# The machine's bound on one run: thirty times what the longest seed of
# the fixed list takes (3 million instructions), so that a translation that
# loops ends soon. Random seeds get the same: one that reaches it is passed
# over, as one whose host run takes seconds is, so that the time goes to
# many programs.
DOSRUN_LIMIT=100000000

mkdir -p "$work"
"$CLANG" --target=wasm32 -std=c++20 -Oz -ffreestanding -nostdlib -fno-exceptions -fno-rtti \
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Werror \
    -c "$HERE/libc.cpp" -o "$work/libc.o" || exit 1

# Whether nasm refused the program in DIR for passing 64 KiB: the line it
# names is the translator's check that code, data and stack fit.
too_big() {
    line=$(sed -n 's/^.*program\.asm:\([0-9]*\): error: .*/\1/p' "$1/build.log" | head -n 1)
    [ -n "$line" ] && sed -n "${line}p" "$1/program.asm" | grep -q '__fits'
}

# judge SEED [SKIP_SLOW]: 0 when both agree, 1 when they differ or a step
# fails; with SKIP_SLOW, 2 when the program is too big for the machine or
# runs too long to judge.
judge() {
    seed=$1
    dir=$work/$seed
    rm -rf "$dir"
    mkdir -p "$dir"
    # csmith leaves a file platform.info where it runs.
    # shellcheck disable=SC2086
    if ! (cd "$dir" && "$CSMITH" $CSMITH_OPTIONS --seed "$seed" -o program.c) \
            >"$dir/csmith.log" 2>&1; then
        echo "seed $seed: csmith failed"; cat "$dir/csmith.log"; return 1
    fi
    if ! "$GCC" -m32 -O1 -w -I/usr/include/csmith "$dir/program.c" -o "$dir/native" \
            >"$dir/gcc.log" 2>&1; then
        echo "seed $seed: gcc failed"; cat "$dir/gcc.log"; return 1
    fi
    if [ $# -gt 1 ]; then
        timeout 5 "$dir/native" >"$dir/native.out"
        status=$?
        if [ $status -eq 124 ]; then
            rm -rf "$dir"; return 2
        fi
    else
        "$dir/native" >"$dir/native.out"
        status=$?
    fi
    if [ $status -ne 0 ]; then
        echo "seed $seed: the host's program ended with status $status"; return 1
    fi
    if ! { "$CLANG" --target=wasm32 -Oz -ffreestanding -nostdlib -w -I"$HERE/include" \
               -I/usr/include/csmith -c "$dir/program.c" -o "$dir/program.o" &&
           "$WASM_LD" --no-entry --export=_start --gc-sections -z stack-size=8192 \
               --initial-memory=65536 --max-memory=65536 "$dir/program.o" "$work/libc.o" \
               -o "$dir/program.wasm" &&
           "$TRANSLATOR" "$dir/program.wasm" "$dir/program.asm" &&
           "$NASM" -f bin -o "$dir/PROGRAM.COM" "$dir/program.asm"; } >"$dir/build.log" 2>&1; then
        if [ $# -gt 1 ] && too_big "$dir"; then
            rm -rf "$dir"; return 2
        fi
        echo "seed $seed: the 8086 build failed"; cat "$dir/build.log"; return 1
    fi
    "$DOSRUN" --cpu 8086 --limit "$DOSRUN_LIMIT" "$dir/PROGRAM.COM" </dev/null \
        >"$dir/dos.out" 2>"$dir/dos.err"
    status=$?
    if [ $status -eq 0 ] && cmp -s "$dir/native.out" "$dir/dos.out"; then
        rm -rf "$dir"; return 0
    fi
    if [ $# -gt 1 ] && grep -q "still running after" "$dir/dos.err"; then
        rm -rf "$dir"; return 2
    fi
    echo "seed $seed: the outputs differ (files in $dir)"
    echo "--- gcc, ILP32, here:"; cat "$dir/native.out"
    echo "--- clang wasm32, translated, on the machine as an 8086 (status $status):"
    cat "$dir/dos.out" "$dir/dos.err"
    return 1
}

failed=0
if [ -n "$seconds" ]; then
    # A seed from the clock, so that every run tries others; each one
    # judged is named, so that a failure can be run again with its seed.
    seed=$(date +%s)
    end=$(($(date +%s) + seconds))
    judged=0
    passed_over=0
    while [ "$(date +%s)" -lt "$end" ]; do
        judge "$seed" skip-slow
        case $? in
            0) judged=$((judged + 1)) ;;
            1) failed=$((failed + 1)) ;;
            *) passed_over=$((passed_over + 1)) ;;
        esac
        seed=$((seed + 1))
    done
    echo "csmith: $judged seeds agreed, $failed differed, $passed_over too big or too long to judge"
else
    for seed in "$@"; do
        judge "$seed" || failed=$((failed + 1))
    done
fi
[ $failed -eq 0 ]
