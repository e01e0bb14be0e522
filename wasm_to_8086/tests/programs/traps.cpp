// SPDX-License-Identifier: MIT
// Each trap the translated code can meet, chosen by the first byte of
// standard input; anything else ends with status 7 after a last access
// just inside the memory's end.
#include "output.h"

#include <stdint.h>

namespace {

volatile int32_t zero = 0;
volatile int32_t minus_one = -1;
volatile int64_t zero64 = 0;
volatile int64_t minus_one64 = -1;
volatile uint32_t beyond = 70000;
volatile uint32_t last_word = 65532;
volatile uint32_t last_byte = 65535;
volatile int depth_seen = 0;

__attribute__((noinline)) int divide(int32_t a, int32_t b) {
    return a / b;
}
__attribute__((noinline)) int remainder(int32_t a, int32_t b) {
    return a % b;
}
__attribute__((noinline)) int64_t divide64(int64_t a, int64_t b) {
    return a / b;
}

__attribute__((noinline)) int deep(int n) {
    if (n < 0) {
        return 0;
    }
    depth_seen = n;
    return deep(n + 1) + depth_seen;
}

volatile uintptr_t where = 0;

__attribute__((noinline)) int dos_write(const char* bytes, int size) {
#if defined(__wasm__)
    return dos_transfer(0x4000, 1, bytes, size);
#else
    return static_cast<int>(write(1, bytes, static_cast<unsigned>(size)));
#endif
}

// The second access goes through the same local, moved past the end.
__attribute__((noinline)) int read_twice(volatile int32_t* p, uint32_t step) {
    const int first = p[1];
    p += step;
    where = reinterpret_cast<uintptr_t>(p);
    return first + p[0];
}

volatile uint32_t far_step = 20000;

int one(int n) {
    return n + 1;
}
using other_type = int64_t (*)(int64_t, int64_t);
void (*volatile not_a_function)() = nullptr;
int (*volatile a_function)(int) = one;

} // namespace

PROGRAM_MAIN {
    char choice = 0;
    (void)read_in(&choice, 1);
    switch (choice) {
    case 'a':
        return divide(1, zero);
    case 'b':
        return divide(INT32_MIN, minus_one);
    case 'c':
        return remainder(5, zero);
    case 'd':
        return static_cast<int>(divide64(1, zero64));
    case 'e':
        return static_cast<int>(divide64(INT64_MIN, minus_one64));
    case 'f':
        __builtin_trap();
    case 'g':
        return *reinterpret_cast<volatile int32_t*>(beyond);
    case 'h':
        return *reinterpret_cast<volatile int32_t*>(last_word + 1);
    case 'i':
        *reinterpret_cast<volatile int16_t*>(last_byte) = 1;
        return 0;
    case 'j':
        return static_cast<int>(reinterpret_cast<other_type>(a_function)(1, 2));
    case 'k':
        not_a_function();
        return 0;
    case 'l':
        return deep(0);
    case 'n':
        // Bytes for DOS that pass the memory's end.
        return dos_write(reinterpret_cast<const char*>(last_word), 5);
    case 'm':
        return read_twice(reinterpret_cast<volatile int32_t*>(last_word - 8), far_step);
    default:
        *reinterpret_cast<volatile uint8_t*>(last_byte) = 1;
        return *reinterpret_cast<volatile int32_t*>(last_word) + 7 - 0x01000000;
    }
}
