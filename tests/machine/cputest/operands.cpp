// SPDX-License-Identifier: MIT
#include "operands.h"

#include <cstdint>

namespace cputest {
namespace {

u32 state = 0x2545F491u;

// An operand of `size` bits that is often near an edge: small, near the
// top, near the sign bit, a single bit, or anything.
u32 random_operand(unsigned size) {
    const u32 mask = size_mask(size);
    const u32 low = random_word() & 15;
    switch (random_word() % 5) {
    case 0:
        return low;
    case 1:
        return (mask - low) & mask;
    case 2:
        return (sign_bit(size) ^ low) & mask;
    case 3:
        return (1u << (random_word() % size)) & mask;
    default:
        return random_word() & mask;
    }
}

// `value` in the low `size` bits, random bits above it: a form must keep
// them.
u32 with_upper(u32 value, unsigned size) {
    const u32 mask = size_mask(size);
    return (random_word() & ~mask) | (value & mask);
}

// 0, 1, the carry edge into the next nibble or byte, the largest positive,
// the most negative, all ones.
u32 edge(unsigned size, unsigned i) {
    static const u32 e8[] = {0x00, 0x01, 0x0F, 0x7F, 0x80, 0xFF};
    static const u32 e16[] = {0x0000, 0x0001, 0x00FF, 0x7FFF, 0x8000, 0xFFFF};
    static const u32 e32[] = {0, 1, 0x0000FFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    return size == 8 ? e8[i] : size == 16 ? e16[i] : e32[i];
}
constexpr unsigned edges = 6;

// Fewer edges, for the logical operations: 0, 1, the sign bit, all ones.
u32 logic_edge(unsigned size, unsigned i) {
    static const unsigned pick[] = {0, 1, 4, 5};
    return edge(size, pick[i]);
}

test_case fresh() {
    test_case c{};
    for (u32& r : c.in.r) {
        r = random_word();
    }
    c.in.r[esp] = 0;
    c.in.flags = random_word() & F_STATUS;
    for (u8& b : c.mem) {
        b = static_cast<u8>(random_word());
    }
    return c;
}

using runner = void (*)(const form& f, const test_case& c);

void one_and_two(const form& f, runner run) {
    const unsigned size = f.size;
    if (f.vals == V_ONE) {
        for (unsigned i = 0; i < edges + 4; ++i) {
            test_case c = fresh();
            c.in.r[eax] = with_upper(i < edges ? edge(size, i) : random_operand(size), size);
            run(f, c);
        }
        return;
    }
    const bool logic = f.vals == V_LOGIC;
    const unsigned n = logic ? 4 : edges;
    for (unsigned i = 0; i < n * n + 4; ++i) {
        test_case c = fresh();
        u32 a = random_operand(size);
        u32 b = random_operand(size);
        if (i < n * n) {
            a = logic ? logic_edge(size, i / n) : edge(size, i / n);
            b = logic ? logic_edge(size, i % n) : edge(size, i % n);
        }
        c.in.r[eax] = with_upper(a, size);
        c.in.r[ebx] = with_upper(b, size);
        run(f, c);
    }
}

void few(const form& f, runner run) {
    const unsigned size = f.size;
    const u32 pairs[][2] = {{edge(size, 3), 1}, {edge(size, 4), edge(size, 5)}};
    for (unsigned i = 0; i < 3; ++i) {
        test_case c = fresh();
        const u32 a = i < 2 ? pairs[i][0] : random_operand(size);
        const u32 b = i < 2 ? pairs[i][1] : random_operand(size);
        c.in.r[eax] = with_upper(a, size);
        c.in.r[ebx] = with_upper(b, size);
        run(f, c);
    }
}

void source(const form& f, runner run) {
    const unsigned size = f.size;
    for (unsigned i = 0; i < edges + 5; ++i) {
        test_case c = fresh();
        u32 b = i < edges ? edge(size, i) : random_operand(size);
        if (i == edges) {
            b = 1u << (size / 2 + 1);
        }
        c.in.r[ebx] = with_upper(b, size);
        run(f, c);
    }
}

// Counts 0 to 33, and counts above 31 that the processor masks to 0 and 1.
void counts(const form& f, runner run) {
    const unsigned size = f.size;
    static const u8 extra[] = {0x3F, 0x80, 0xE1};
    for (unsigned i = 0; i < 34 + 3; ++i) {
        test_case c = fresh();
        const u32 count = i < 34 ? i : extra[i - 34];
        u32 a = random_operand(size);
        if (i % 3 == 0) {
            a = sign_bit(size) | 1;
        }
        c.in.r[eax] = with_upper(a, size);
        c.in.r[ebx] = with_upper(random_operand(size), size);
        c.in.r[ecx] = with_upper(count, 8);
        run(f, c);
    }
}

void immediate(const form& f, runner run) {
    const unsigned size = f.size;
    for (unsigned i = 0; i < 2; ++i) {
        test_case c = fresh();
        c.in.r[eax] = with_upper(i == 0 ? sign_bit(size) | 1 : random_operand(size), size);
        c.in.r[ebx] = with_upper(random_operand(size), size);
        run(f, c);
    }
}

// A random division whose quotient fits: dividend = quotient * divisor +
// remainder, the remainder smaller than the divisor and of the dividend's
// sign.
void fitting_division(unsigned size, bool is_signed, std::uint64_t& dividend, u32& divisor) {
    const u32 mask = size_mask(size);
    u32 d = (random_operand(size) | (random_word() & 1)) & mask;
    if (d == 0) {
        d = 3;
    }
    divisor = d;
    const u32 q = random_operand(size);
    if (!is_signed) {
        dividend = static_cast<std::uint64_t>(q) * d + random_word() % d;
        return;
    }
    const auto as_signed = [size](u32 v) {
        const std::int64_t value = v & size_mask(size);
        return (v & sign_bit(size)) != 0 ? value - (std::int64_t{1} << size) : value;
    };
    const std::int64_t sd = as_signed(d);
    std::int64_t sq = as_signed(q);
    if (sq == -(std::int64_t{1} << (size - 1))) {
        sq += 1;
    }
    const auto magnitude = static_cast<u32>(sd < 0 ? -sd : sd);
    std::int64_t r = random_word() % magnitude;
    const std::int64_t product = sq * sd;
    if (product < 0) {
        r = -r;
    }
    dividend = static_cast<std::uint64_t>(product + r);
}

struct division {
    std::uint64_t dividend; // two's complement, twice the size
    u32 divisor;
    bool ends_engine;
};

// Quotients at the edge of fitting and just beyond (a divide error), and a
// zero divisor, for DIV and for IDIV; then random fitting divisions.
void divisions(const form& f, runner run) {
    const unsigned size = f.size;
    const bool is_signed = f.name[0] == 'i';
    const std::uint64_t m = size_mask(size);
    const std::uint64_t s = sign_bit(size);
    const auto minus = [](std::uint64_t v) { return ~v + 1; };
    const division unsigned_edges[] = {
        {0, 1, false},
        {m, 1, false},
        {m * m + m - 1, static_cast<u32>(m), false}, // the largest quotient and remainder
        {(m + 1) * m, static_cast<u32>(m), false},   // a quotient one too big
        {m + 1, 1, false},
        {0x1234, 0, false},
        {s * s, static_cast<u32>(s), false},
    };
    const division signed_edges[] = {
        {minus(s), static_cast<u32>(m), false},                      // the most negative by -1
        {minus(s), 1, false},                                        // the most negative by 1
        {s, static_cast<u32>(m), false},                             // its magnitude by -1
        {s - 1, static_cast<u32>(m), false},                         // the largest positive by -1
        {minus(7), 2, false},                                        // -3, remainder -1
        {7, static_cast<u32>(m - 1), false},                         // -3, remainder 1
        {(s - 1) * (s - 1) + s - 2, static_cast<u32>(s - 1), false}, // the largest quotient
        {s * (s - 1), static_cast<u32>(s - 1), false},               // one more
        {minus(s * (s - 1)), static_cast<u32>(s - 1), false},        // the most negative quotient
        {minus((s + 1) * (s - 1)), static_cast<u32>(s - 1), false},  // one less
        {0x1234, 0, false},
        // The most negative dividend by -1: a divide error, but DOSBox ends
        // on it with a host's divide fault in 64 bits, and DOSBox-X hangs
        // on it in 32 and 64 bits.
        {minus(s * s * 2), static_cast<u32>(m), size >= 16},
    };
    const division* list = is_signed ? signed_edges : unsigned_edges;
    const unsigned n = is_signed ? sizeof signed_edges / sizeof signed_edges[0]
                                 : sizeof unsigned_edges / sizeof unsigned_edges[0];
    for (unsigned i = 0; i < n + 6; ++i) {
        test_case c = fresh();
        division d{};
        if (i < n) {
            d = list[i];
        } else {
            fitting_division(size, is_signed, d.dividend, d.divisor);
        }
        const auto low = static_cast<u32>(d.dividend & m);
        const auto high = static_cast<u32>((d.dividend >> size) & m);
        if (size == 8) {
            // The dividend is AX.
            c.in.r[eax] = with_upper((high << 8) | low, 16);
        } else {
            c.in.r[eax] = with_upper(low, size);
            c.in.r[edx] = with_upper(high, size);
        }
        c.in.r[ebx] = with_upper(d.divisor, size);
        c.ends_engine = d.ends_engine;
        run(f, c);
    }
}

// Bit offsets within the operand, at its edges, beyond it and below it.
void bit_offsets(const form& f, runner run) {
    static const std::int32_t offsets[] = {0, 1, 15, 16, 31, 32, 33, -1, -17, -33, 100, -100};
    for (std::int32_t offset : offsets) {
        test_case c = fresh();
        c.in.r[ebx] = with_upper(static_cast<u32>(offset), f.size);
        run(f, c);
    }
}

void decimal(const form& f, runner run) {
    static const u8 values[] = {0x00, 0x09, 0x0A, 0x0F, 0x10, 0x19, 0x1A, 0x1F, 0x50,
                                0x90, 0x99, 0x9A, 0x9F, 0xA0, 0xF9, 0xFA, 0xFF};
    constexpr unsigned n = sizeof values;
    for (unsigned i = 0; i < n + 3; ++i) {
        test_case c = fresh();
        const u32 al = i < n ? values[i] : random_word() & 0xFF;
        c.in.r[eax] = with_upper(al, 8);
        run(f, c);
    }
}

void random_cases(const form& f, runner run) {
    for (unsigned i = 0; i < 3; ++i) {
        run(f, fresh());
    }
}

u32 address_of(unsigned offset) {
    return static_cast<u32>(reinterpret_cast<std::uintptr_t>(cputest_mem)) + offset;
}

// A 16-bit address keeps the bits above it as they were: random ones show
// that. A 32-bit one must have them clear in real mode.
u32 pointer(const form& f, unsigned offset) {
    const u32 address = address_of(offset);
    return f.size == 16 ? with_upper(address, 16) : address;
}

// The element at `index` of an area, `width` bytes each, going up or down.
u8* element(u8* mem, u32 start, unsigned index, unsigned width, bool down) {
    const u32 offset = down ? start - index * width : start + index * width;
    return mem + offset;
}

// Source elements from +4 up (or +24 down), destination ones from +36 up
// (or +56 down); for the compares, the two areas (and AL, AX or EAX
// against the destination) agree, or differ, up to one place where it
// turns.
void strings(const form& f, runner run) {
    struct shape {
        u32 count;
        unsigned turn;
        bool agree;
    };
    static const shape shapes[] = {{0, 0, true}, {1, 1, false}, {4, 2, true}, {5, 3, false}};
    const bool repeats = (f.reads & R_ECX) != 0;
    const unsigned width = f.count;
    const unsigned n = repeats ? 4 : 1;
    for (unsigned down = 0; down < 2; ++down) {
        for (unsigned i = 0; i < n; ++i) {
            const shape s = repeats ? shapes[i] : shape{1, 0, down != 0};
            test_case c = fresh();
            const u32 source = down ? 24 : 4;
            const u32 destination = down ? 56 : 36;
            u32 value = random_word();
            for (unsigned k = 0; k < 6; ++k) {
                const bool same = (k < s.turn) == s.agree;
                u8* from = element(c.mem, source, k, width, down != 0);
                u8* to = element(c.mem, destination, k, width, down != 0);
                for (unsigned b = 0; b < width; ++b) {
                    const u8 v = static_cast<u8>(value >> (8 * b));
                    from[b] = same ? to[b] : static_cast<u8>(to[b] ^ (1u << (k % 8)));
                    if ((f.reads & R_ESI) == 0) {
                        to[b] = same ? v : static_cast<u8>(v ^ 0x10);
                    }
                }
            }
            c.in.r[esi] = pointer(f, source);
            c.in.r[edi] = pointer(f, destination);
            c.in.r[ecx] = f.size == 16 ? with_upper(s.count, 16) : s.count;
            c.in.r[eax] = width == 4 ? value : with_upper(value, 8 * width);
            c.in.flags = (c.in.flags & ~u32{F_DF}) | (down ? F_DF : 0);
            run(f, c);
        }
    }
}

// XLAT: EBX + AL in the area, AL of any size.
void table(const form& f, runner run) {
    for (unsigned i = 0; i < 4; ++i) {
        test_case c = fresh();
        const u32 al = i == 0 ? 0xFF : random_word() & 0xFF;
        const u32 place = random_word() % memory_size;
        c.in.r[eax] = with_upper(al, 8);
        c.in.r[ebx] = pointer(f, place) - al;
        if (f.size == 16) {
            c.in.r[ebx] = with_upper(c.in.r[ebx], 16);
        }
        run(f, c);
    }
}

void popped_flags(const form& f, runner run) {
    // No value sets TF; none sets VM, which POPFD leaves alone in real mode.
    static const u32 words[] = {0x0000, 0x0001, 0x7ED7, 0x8ED5, 0xF000, 0x3000, 0x4000, 0x8000};
    static const u32 dwords[] = {0x00000000, 0x00040000, 0x00200000, 0x00010000,
                                 0x003C0000, 0x00007ED7, 0xFFFDFED7};
    const bool dword = f.size == 32;
    const unsigned n = dword ? sizeof dwords / sizeof dwords[0] : sizeof words / sizeof words[0];
    for (unsigned i = 0; i < n; ++i) {
        test_case c = fresh();
        c.in.r[ebx] = dword ? dwords[i] : with_upper(words[i], 16);
        run(f, c);
    }
}

// Counts for LOOP and JCXZ; none is 0 in ECX for a LOOP on ECX, which
// would go round 2^32 times.
void loops(const form& f, runner run) {
    static const u32 values[] = {0, 1, 2, 7, 0x10000, 0x10003};
    const bool loops_on_ecx = f.size == 32 && (f.reads & R_EDI) != 0;
    for (u32 v : values) {
        if (v == 0 && loops_on_ecx) {
            continue;
        }
        test_case c = fresh();
        c.in.r[ecx] = v;
        c.in.r[ebx] = (1u << (random_word() % 8)) | (1u << (8 + random_word() % 8));
        run(f, c);
    }
}

void frames(const form& f, runner run) {
    for (unsigned i = 0; i < 2; ++i) {
        test_case c = fresh();
        c.in.r[ebp] = f.size == 16 ? with_upper(address_of(72), 16) : address_of(72);
        run(f, c);
    }
}

void addresses(const form& f, runner run) {
    for (unsigned i = 0; i < 3; ++i) {
        test_case c = fresh();
        if (i == 1) {
            for (u32& r : c.in.r) {
                r = 0xFFFFFFFF;
            }
        } else if (i == 2) {
            c.in.r[ebx] = 0x8000;
            c.in.r[esi] = 0x8000;
            c.in.r[ebp] = 0xFFFF0001;
            c.in.r[edi] = 0x7FFFFFFF;
        }
        c.in.r[esp] = 0;
        run(f, c);
    }
}

} // namespace

u32 size_mask(unsigned size) {
    return size >= 32 ? 0xFFFFFFFFu : (1u << size) - 1;
}

u32 sign_bit(unsigned size) {
    return 1u << (size - 1);
}

u32 random_word() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void each_case(const form& f, runner run) {
    switch (f.vals) {
    case V_ONE:
    case V_TWO:
    case V_LOGIC:
        one_and_two(f, run);
        break;
    case V_FEW:
        few(f, run);
        break;
    case V_SOURCE:
        source(f, run);
        break;
    case V_COUNT:
        counts(f, run);
        break;
    case V_IMM:
        immediate(f, run);
        break;
    case V_DIVIDE:
        divisions(f, run);
        break;
    case V_BITS:
        bit_offsets(f, run);
        break;
    case V_DECIMAL:
        decimal(f, run);
        break;
    case V_RANDOM:
        random_cases(f, run);
        break;
    case V_STRING:
        strings(f, run);
        break;
    case V_TABLE:
        table(f, run);
        break;
    case V_FLAGS:
        popped_flags(f, run);
        break;
    case V_LOOP:
        loops(f, run);
        break;
    case V_FRAME:
        frames(f, run);
        break;
    case V_ADDRESS:
        addresses(f, run);
        break;
    default:
        // V_CONDITION: the driver makes its own runs.
        run(f, fresh());
        break;
    }
}

} // namespace cputest
