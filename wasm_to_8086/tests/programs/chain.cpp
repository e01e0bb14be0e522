// SPDX-License-Identifier: MIT
// A deep chain of calls with large frames and neither recursion nor calls
// through a table, so that the translator sizes the stack from the call
// graph and no function checks it: each level keeps many values across
// its call of the next, which must all come back intact.
#include "output.h"

#include <stdint.h>

namespace {

volatile uint32_t seeds[16] = {3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59};

#define LEVEL(name, next)                                                                          \
    __attribute__((noinline)) uint32_t name(uint32_t x) {                                          \
        uint32_t v[16];                                                                            \
        for (int k = 0; k < 16; ++k) {                                                             \
            v[k] = seeds[k] * x + static_cast<uint32_t>(k);                                        \
        }                                                                                          \
        const uint32_t a0 = v[0] ^ x, a1 = v[1] + x, a2 = v[2] * 3, a3 = v[3] - x, a4 = v[4] ^ 7,  \
                       a5 = v[5] + 9, a6 = v[6] * 5, a7 = v[7] - 2, a8 = v[8] ^ x, a9 = v[9] + 1,  \
                       a10 = v[10] * 7, a11 = v[11] - 3, a12 = v[12] ^ 11, a13 = v[13] + x,        \
                       a14 = v[14] * 9, a15 = v[15] - 5;                                           \
        const uint32_t below = next(x + a0 + a15);                                                 \
        return below ^                                                                             \
               (a0 + a1 * 2 + a2 * 3 + a3 * 4 + a4 * 5 + a5 * 6 + a6 * 7 + a7 * 8 + a8 * 9 +       \
                a9 * 10 + a10 * 11 + a11 * 12 + a12 * 13 + a13 * 14 + a14 * 15 + a15 * 16);        \
    }

__attribute__((noinline)) uint32_t bottom(uint32_t x) {
    return x * 2654435761U;
}
LEVEL(level9, bottom)
LEVEL(level8, level9)
LEVEL(level7, level8)
LEVEL(level6, level7)
LEVEL(level5, level6)
LEVEL(level4, level5)
LEVEL(level3, level4)
LEVEL(level2, level3)
LEVEL(level1, level2)
LEVEL(level0, level1)

} // namespace

PROGRAM_MAIN {
    line l;
    for (uint32_t x = 0; x < 8; ++x) {
        put(l, "chain");
        put_hex(l, x, 8);
        put_hex(l, level0(x), 8);
        end_line(l);
    }
    return 0;
}
