// SPDX-License-Identifier: MIT
// The flag routines: each kind of result sets its flags in one place, which
// every instruction family calls.
#include "machine/cpu/core.h"

namespace machine::cpu {

u32 szp(u32 r, u32 size) {
    u32 f = (r & sign_bit(size)) != 0 ? u32(sign) : 0;
    if ((r & size_mask(size)) == 0) {
        f |= zero;
    }
    if ((__builtin_popcount(r & 0xFF) & 1) == 0) {
        f |= parity;
    }
    return f;
}

void load_flags(state& s, u32 v) {
    // The always-set bit 1; bits 3 and 5 read as 0 on every model.
    u32 keep = 0x0FD5;
    u32 fixed = 2;
    switch (s.kind) {
    case model::i8086:
    case model::i80186:
        fixed |= 0xF000; // bits 12 to 15 read as 1
        break;
    case model::i286:
        break; // IOPL and NT stay 0 in real mode
    case model::i386:
        // IOPL and NT are kept; POPFD sets none of VM, RF or the 486's AC.
        keep = 0x7FD5;
        break;
    }
    // No bit above 15 can be set in real mode, so POPF and POPFD agree.
    s.flags = (v & keep) | fixed;
}

u32 alu(state& s, u32 op, u32 a, u32 b, u32 size) {
    u32 bits = size * 8;
    u32 cf = s.flags & carry;
    u64 w;
    u32 f = 0;
    switch (op) {
    case 0: // ADD
    case 2: // ADC
        w = u64(a) + b + (op == 2 ? cf : 0);
        if (((u32(w) ^ a) & (u32(w) ^ b) & sign_bit(size)) != 0) {
            f |= overflow;
        }
        break;
    case 3: // SBB
    case 5: // SUB
    case 7: // CMP
        w = u64(a) - b - (op == 3 ? cf : 0);
        if (((a ^ b) & (a ^ u32(w)) & sign_bit(size)) != 0) {
            f |= overflow;
        }
        break;
    case 1:
        w = a | b;
        break;
    case 4:
        w = a & b;
        break;
    default:
        w = a ^ b;
        break;
    }
    u32 r = u32(w) & size_mask(size);
    if (op != 1 && op != 4 && op != 6) {
        if (((w >> bits) & 1) != 0) {
            f |= carry;
        }
        f |= (a ^ b ^ r) & adjust;
    }
    set_status(s, f | szp(r, size), status_flags);
    return r;
}

u32 inc_dec(state& s, u32 a, bool dec, u32 size) {
    u32 cf = s.flags & carry;
    u32 r = alu(s, dec ? 5 : 0, a, 1, size);
    s.flags = (s.flags & ~carry) | cf;
    return r;
}

u32 shift(state& s, u32 op, u32 v, u32 count, u32 size) {
    if (count == 0) {
        return v;
    }
    u32 mask = size_mask(size);
    u32 top = sign_bit(size);
    u32 cf = s.flags & carry;
    v &= mask;
    u32 last = v; // the operand of the last one-bit round
    for (u32 i = 0; i < count; ++i) {
        u32 out;
        last = v;
        switch (op) {
        case 0: // ROL
            cf = (v & top) != 0 ? 1 : 0;
            v = ((v << 1) | cf) & mask;
            break;
        case 1: // ROR
            cf = v & 1;
            v = (v >> 1) | (cf != 0 ? top : 0);
            break;
        case 2: // RCL
            out = (v & top) != 0 ? 1 : 0;
            v = ((v << 1) | cf) & mask;
            cf = out;
            break;
        case 3: // RCR
            out = v & 1;
            v = (v >> 1) | (cf != 0 ? top : 0);
            cf = out;
            break;
        case 5: // SHR
            cf = v & 1;
            v >>= 1;
            break;
        case 7: // SAR
            cf = v & 1;
            v = (v >> 1) | (v & top);
            break;
        default: // SHL and its twin
            cf = (v & top) != 0 ? 1 : 0;
            v = (v << 1) & mask;
            break;
        }
    }
    bool msb = (v & top) != 0;
    bool of;
    switch (op) {
    case 1:
    case 3:
        of = msb != ((v & (top >> 1)) != 0);
        break;
    case 5:
        of = (last & top) != 0;
        break;
    case 7:
        of = false;
        break;
    default:
        of = msb != (cf != 0);
        break;
    }
    u32 f = cf | (of ? u32(overflow) : 0);
    // AF, which the manuals leave undefined, as an 8086 leaves it: a left
    // shift carries it out of bit 3 as an ADD would; a right one clears it.
    if (op < 4) {
        set_status(s, f, carry | overflow);
    } else {
        set_status(s, f | szp(v, size) | (op == 4 || op == 6 ? (last << 1) & adjust : 0),
                   status_flags);
    }
    return v;
}

u32 double_shift(state& s, bool right, u32 dest, u32 src, u32 count, u32 size) {
    count &= 31;
    if (count == 0) {
        return dest;
    }
    u32 bits = size * 8;
    u64 w;
    u32 r = 0;
    u32 cf = 0;
    if (right) {
        w = (u64(src & size_mask(size)) << bits) | (dest & size_mask(size));
        r = u32(w >> count) & size_mask(size);
        cf = u32(w >> (count - 1)) & 1;
    } else {
        w = (u64(dest & size_mask(size)) << bits) | (src & size_mask(size));
        r = u32((w << count) >> bits) & size_mask(size);
        cf = count <= 2 * bits ? u32(w >> (2 * bits - count)) & 1 : 0;
    }
    u32 f = cf | szp(r, size);
    if (((r ^ dest) & sign_bit(size)) != 0) {
        f |= overflow;
    }
    set_status(s, f, status_flags);
    return r;
}

} // namespace machine::cpu
