// SPDX-License-Identifier: MIT
// Every i32 and i64 operation on edge operands, one line per operation and
// first operand: the host's results and the translated program's must be
// the same bytes. The operands are volatile and each operation a function
// of its own, so that the compiler computes nothing ahead.
#include "output.h"

#include <stdint.h>

namespace {

volatile uint32_t words[] = {
    0,  1,  0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 2,      0xFFFFFFFE, 0x12345678, 0x80000001, 31,
    32, 33, 63,         64,         100,        0xFFFF, 0x10000,    7,          0xFFFFFFF9, 0x8000};
volatile uint64_t doubles[] = {0,
                               1,
                               0xFFFFFFFFFFFFFFFF,
                               0x8000000000000000,
                               0x7FFFFFFFFFFFFFFF,
                               0xFFFFFFFF,
                               0x100000000,
                               0xFFFFFFFF00000000,
                               0x123456789ABCDEF0,
                               2,
                               0xFFFFFFFFFFFFFFFE,
                               31,
                               32,
                               63,
                               64,
                               65,
                               10,
                               0xFFFFFFFFFFFFFFF6,
                               0x8000,
                               0x10000,
                               0x80000000,
                               0xFEDCBA9876543210};
constexpr int word_count = sizeof words / sizeof words[0];
constexpr int double_count = sizeof doubles / sizeof doubles[0];

#define OP32(name, expression)                                                                     \
    __attribute__((noinline)) uint32_t name(uint32_t a, uint32_t b) {                              \
        const int32_t sa = static_cast<int32_t>(a);                                                \
        const int32_t sb = static_cast<int32_t>(b);                                                \
        (void)sa;                                                                                  \
        (void)sb;                                                                                  \
        return static_cast<uint32_t>(expression);                                                  \
    }
#define OP64(name, expression)                                                                     \
    __attribute__((noinline)) uint64_t name(uint64_t a, uint64_t b) {                              \
        const int64_t sa = static_cast<int64_t>(a);                                                \
        const int64_t sb = static_cast<int64_t>(b);                                                \
        (void)sa;                                                                                  \
        (void)sb;                                                                                  \
        return static_cast<uint64_t>(expression);                                                  \
    }

OP32(add32, a + b)
OP32(sub32, a - b)
OP32(mul32, a* b)
OP32(div_s32, sa / sb)
OP32(div_u32, a / b)
// wasm's remainder of the most negative by -1 is 0; C leaves it undefined.
#if defined(__wasm__)
OP32(rem_s32, sa % sb)
#else
OP32(rem_s32, sb == -1 ? 0 : sa % sb)
#endif
OP32(rem_u32, a % b)
OP32(and32, a& b)
OP32(or32, a | b)
OP32(xor32, a ^ b)
OP32(shl32, a << (b & 31))
OP32(shr_s32, sa >> (b & 31))
OP32(shr_u32, a >> (b & 31))
OP32(rotl32, (a << (b & 31)) | (a >> ((32 - b) & 31)))
OP32(rotr32, (a >> (b & 31)) | (a << ((32 - b) & 31)))
OP32(eq32, a == b)
OP32(ne32, a != b)
OP32(lt_s32, sa < sb)
OP32(lt_u32, a < b)
OP32(gt_s32, sa > sb)
OP32(gt_u32, a > b)
OP32(le_s32, sa <= sb)
OP32(le_u32, a <= b)
OP32(ge_s32, sa >= sb)
OP32(ge_u32, a >= b)
OP32(select32, sa < 0 ? a : b)
OP32(clz32, a == 0 ? 32 : __builtin_clz(a))
OP32(ctz32, a == 0 ? 32 : __builtin_ctz(a))
OP32(popcnt32, __builtin_popcount(a))
OP32(eqz32, a == 0)
OP32(extend8_32, static_cast<int8_t>(a))
OP32(extend16_32, static_cast<int16_t>(a))

OP64(add64, a + b)
OP64(sub64, a - b)
OP64(mul64, a* b)
OP64(div_s64, sa / sb)
OP64(div_u64, a / b)
#if defined(__wasm__)
OP64(rem_s64, sa % sb)
#else
OP64(rem_s64, sb == -1 ? 0 : sa % sb)
#endif
OP64(rem_u64, a % b)
OP64(and64, a& b)
OP64(or64, a | b)
OP64(xor64, a ^ b)
OP64(shl64, a << (b & 63))
OP64(shr_s64, sa >> (b & 63))
OP64(shr_u64, a >> (b & 63))
OP64(rotl64, (a << (b & 63)) | (a >> ((64 - b) & 63)))
OP64(rotr64, (a >> (b & 63)) | (a << ((64 - b) & 63)))
OP64(eq64, a == b)
OP64(ne64, a != b)
OP64(lt_s64, sa < sb)
OP64(lt_u64, a < b)
OP64(gt_s64, sa > sb)
OP64(gt_u64, a > b)
OP64(le_s64, sa <= sb)
OP64(le_u64, a <= b)
OP64(ge_s64, sa >= sb)
OP64(ge_u64, a >= b)
OP64(select64, sa < 0 ? a : b)
OP64(clz64, a == 0 ? 64 : __builtin_clzll(a))
OP64(ctz64, a == 0 ? 64 : __builtin_ctzll(a))
OP64(popcnt64, __builtin_popcountll(a))
OP64(eqz64, a == 0)
OP64(extend8_64, static_cast<int8_t>(a))
OP64(extend16_64, static_cast<int16_t>(a))
OP64(extend32_64, static_cast<int32_t>(a))
OP64(extend_u64, static_cast<uint32_t>(a))
OP64(wrap64, static_cast<uint32_t>(a + b))

struct op32 {
    const char* name;
    uint32_t (*f)(uint32_t, uint32_t);
    int kind; // 0 any b, 1 b not 0, 2 signed division: nor MIN / -1, 3 unary
};
struct op64 {
    const char* name;
    uint64_t (*f)(uint64_t, uint64_t);
    int kind;
};

// Called through a table, as call_indirect, so each is a function of its own.
const op32 ops32[] = {
    {"i32.add", add32, 0},
    {"i32.sub", sub32, 0},
    {"i32.mul", mul32, 0},
    {"i32.div_s", div_s32, 2},
    {"i32.div_u", div_u32, 1},
    {"i32.rem_s", rem_s32, 1},
    {"i32.rem_u", rem_u32, 1},
    {"i32.and", and32, 0},
    {"i32.or", or32, 0},
    {"i32.xor", xor32, 0},
    {"i32.shl", shl32, 0},
    {"i32.shr_s", shr_s32, 0},
    {"i32.shr_u", shr_u32, 0},
    {"i32.rotl", rotl32, 0},
    {"i32.rotr", rotr32, 0},
    {"i32.eq", eq32, 0},
    {"i32.ne", ne32, 0},
    {"i32.lt_s", lt_s32, 0},
    {"i32.lt_u", lt_u32, 0},
    {"i32.gt_s", gt_s32, 0},
    {"i32.gt_u", gt_u32, 0},
    {"i32.le_s", le_s32, 0},
    {"i32.le_u", le_u32, 0},
    {"i32.ge_s", ge_s32, 0},
    {"i32.ge_u", ge_u32, 0},
    {"select", select32, 0},
    {"i32.clz", clz32, 3},
    {"i32.ctz", ctz32, 3},
    {"i32.popcnt", popcnt32, 3},
    {"i32.eqz", eqz32, 3},
    {"i32.extend8_s", extend8_32, 3},
    {"i32.extend16_s", extend16_32, 3},
};
const op64 ops64[] = {
    {"i64.add", add64, 0},
    {"i64.sub", sub64, 0},
    {"i64.mul", mul64, 0},
    {"i64.div_s", div_s64, 2},
    {"i64.div_u", div_u64, 1},
    {"i64.rem_s", rem_s64, 1},
    {"i64.rem_u", rem_u64, 1},
    {"i64.and", and64, 0},
    {"i64.or", or64, 0},
    {"i64.xor", xor64, 0},
    {"i64.shl", shl64, 0},
    {"i64.shr_s", shr_s64, 0},
    {"i64.shr_u", shr_u64, 0},
    {"i64.rotl", rotl64, 0},
    {"i64.rotr", rotr64, 0},
    {"i64.eq", eq64, 0},
    {"i64.ne", ne64, 0},
    {"i64.lt_s", lt_s64, 0},
    {"i64.lt_u", lt_u64, 0},
    {"i64.gt_s", gt_s64, 0},
    {"i64.gt_u", gt_u64, 0},
    {"i64.le_s", le_s64, 0},
    {"i64.le_u", le_u64, 0},
    {"i64.ge_s", ge_s64, 0},
    {"i64.ge_u", ge_u64, 0},
    {"select", select64, 0},
    {"i64.clz", clz64, 3},
    {"i64.ctz", ctz64, 3},
    {"i64.popcnt", popcnt64, 3},
    {"i64.eqz", eqz64, 3},
    {"i64.extend8_s", extend8_64, 3},
    {"i64.extend16_s", extend16_64, 3},
    {"i64.extend32_s", extend32_64, 3},
    {"i64.extend_i32_u", extend_u64, 3},
    {"i32.wrap_i64", wrap64, 0},
};

// Memory of every width: each value stored at each width, loaded back at
// each width and sign, at an odd address too.
volatile unsigned char memory[24];

// A loaded value as an i32 or an i64, extended as its type says.
template <typename T> uint64_t as_i32(T v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v)) & 0xFFFFFFFF;
}
template <typename T> uint64_t as_i64(T v) {
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

void loads_and_stores(line& l) {
    for (int k = 0; k < double_count; ++k) {
        const uint64_t v = doubles[k];
        for (int at = 3; at <= 4; ++at) {
            volatile unsigned char* p = memory + at;
            for (int i = 0; i < 24; ++i) {
                memory[i] = 0xA5;
            }
            put(l, "store");
            *reinterpret_cast<volatile uint8_t*>(p) = static_cast<uint8_t>(v);
            put_hex(l, *reinterpret_cast<volatile uint64_t*>(p), 16);
            *reinterpret_cast<volatile uint16_t*>(p) = static_cast<uint16_t>(v);
            put_hex(l, *reinterpret_cast<volatile uint64_t*>(p), 16);
            *reinterpret_cast<volatile uint32_t*>(p) = static_cast<uint32_t>(v);
            put_hex(l, *reinterpret_cast<volatile uint64_t*>(p), 16);
            *reinterpret_cast<volatile uint64_t*>(p) = v;
            put_hex(l, *reinterpret_cast<volatile uint64_t*>(p), 16);
            end_line(l);
            put(l, "load");
            put_hex(l, as_i32(*reinterpret_cast<volatile int8_t*>(p)), 8);
            put_hex(l, as_i32(*reinterpret_cast<volatile uint8_t*>(p)), 8);
            put_hex(l, as_i32(*reinterpret_cast<volatile int16_t*>(p)), 8);
            put_hex(l, as_i32(*reinterpret_cast<volatile uint16_t*>(p)), 8);
            put_hex(l, as_i32(*reinterpret_cast<volatile int32_t*>(p)), 8);
            put_hex(l, as_i64(*reinterpret_cast<volatile int8_t*>(p)), 16);
            put_hex(l, as_i64(*reinterpret_cast<volatile uint8_t*>(p)), 16);
            put_hex(l, as_i64(*reinterpret_cast<volatile int16_t*>(p)), 16);
            put_hex(l, as_i64(*reinterpret_cast<volatile uint16_t*>(p)), 16);
            put_hex(l, as_i64(*reinterpret_cast<volatile int32_t*>(p)), 16);
            put_hex(l, as_i64(*reinterpret_cast<volatile uint32_t*>(p)), 16);
            end_line(l);
        }
    }
}

} // namespace

PROGRAM_MAIN {
    line l;
    for (const op32& op : ops32) {
        for (int i = 0; i < word_count; ++i) {
            const uint32_t a = words[i];
            put(l, op.name);
            put_hex(l, a, 8);
            put(l, ":");
            for (int j = 0; j < (op.kind == 3 ? 1 : word_count); ++j) {
                const uint32_t b = words[j];
                if ((op.kind == 1 || op.kind == 2) && b == 0) {
                    put(l, " -");
                } else if (op.kind == 2 && a == 0x80000000 && b == 0xFFFFFFFF) {
                    put(l, " -");
                } else {
                    put_hex(l, op.f(a, b), 8);
                }
            }
            end_line(l);
        }
    }
    for (const op64& op : ops64) {
        for (int i = 0; i < double_count; ++i) {
            const uint64_t a = doubles[i];
            put(l, op.name);
            put_hex(l, a, 16);
            end_line(l);
            for (int j = 0; j < (op.kind == 3 ? 1 : double_count); ++j) {
                const uint64_t b = doubles[j];
                if ((op.kind == 1 || op.kind == 2) && b == 0) {
                    put(l, " -");
                } else if (op.kind == 2 && a == 0x8000000000000000 && b == 0xFFFFFFFFFFFFFFFF) {
                    put(l, " -");
                } else {
                    put_hex(l, op.f(a, b), 16);
                }
                if (j % 8 == 7) {
                    end_line(l);
                }
            }
            end_line(l);
        }
    }
    loads_and_stores(l);
    return 0;
}
