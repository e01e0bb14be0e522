// SPDX-License-Identifier: MIT
// Control flow: nested blocks and loops with early exits, a switch dense
// enough for a jump table with its default, calls through a table of
// functions, recursion, and a select; one line per case, the host's and
// the translated program's the same.
#include "output.h"

#include <stdint.h>

namespace {

volatile int inputs[] = {-3, 0, 1, 2, 5, 7, 9, 12, 100};
constexpr int input_count = sizeof inputs / sizeof inputs[0];

__attribute__((noinline)) int nested(int n) {
    int found = -1;
    for (int i = 0; i < 10 && found < 0; ++i) {
        for (int j = 0; j < 10; ++j) {
            if (i * j == n) {
                found = i * 16 + j;
                break;
            }
            if (j > i) {
                break;
            }
        }
    }
    return found;
}

__attribute__((noinline)) int collatz(int n) {
    int steps = 0;
    if (n <= 0) {
        return -1;
    }
    while (n != 1) {
        n = (n & 1) != 0 ? 3 * n + 1 : n / 2;
        ++steps;
    }
    return steps;
}

__attribute__((noinline)) int choose(int n) {
    switch (n) {
    case 0:
        return 11;
    case 1:
        return 23;
    case 2:
        return 37;
    case 3:
        return 41;
    case 4:
        return 59;
    case 5:
        return 61;
    case 6:
        return 73;
    case 7:
        return 89;
    default:
        return -5;
    }
}

__attribute__((noinline)) int fibonacci(int n) {
    return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2);
}

__attribute__((noinline)) int64_t factorial(int n) {
    return n <= 1 ? 1 : n * factorial(n - 1);
}

int twice(int n) {
    return 2 * n;
}
int square(int n) {
    return n * n;
}
int negate(int n) {
    return -n;
}
int (*volatile table[])(int) = {twice, square, negate};

__attribute__((noinline)) int through_table(int k, int n) {
    return table[k % 3](n);
}

__attribute__((noinline)) int pick(int a, int b, int c) {
    return c > 4 ? a : b;
}

// One that hands its parameters on in their order, one that swaps them.
__attribute__((noinline)) int ordered(int a, int b) {
    return a - 2 * b;
}
__attribute__((noinline)) int same(int a, int b) {
    return ordered(a, b);
}
__attribute__((noinline)) int swapped(int a, int b) {
    return ordered(b, a);
}

} // namespace

PROGRAM_MAIN {
    line l;
    for (int k = 0; k < input_count; ++k) {
        const int n = inputs[k];
        put(l, "n");
        put_hex(l, static_cast<uint32_t>(n), 8);
        put_hex(l, static_cast<uint32_t>(nested(n)), 8);
        put_hex(l, static_cast<uint32_t>(collatz(n)), 8);
        put_hex(l, static_cast<uint32_t>(choose(n)), 8);
        put_hex(l, static_cast<uint32_t>(fibonacci(n < 0 ? 0 : n % 20)), 8);
        put_hex(l, static_cast<uint64_t>(factorial(n % 21)), 16);
        put_hex(l, static_cast<uint32_t>(through_table(k, n)), 8);
        put_hex(l, static_cast<uint32_t>(pick(n, -n, n)), 8);
        put_hex(l, static_cast<uint32_t>(same(n, k) ^ swapped(n, k)), 8);
        end_line(l);
    }
    // DOS's text services, from a constant address and from one it computes.
    static const char texts[] = "one$two$";
    write_dollar_text(texts);
    write_dollar_text(texts + inputs[0] + 7);
    write_character('\n');
    return 0;
}
