// SPDX-License-Identifier: MIT
// Multiplication, division and the decimal adjustments.
#include "machine/cpu/core.h"

namespace machine::cpu {

namespace {

// The flags a multiplication leaves: carry and overflow when the high half
// is needed; sign, zero and parity (which the manuals leave undefined) of
// the high half, as an 8086 leaves them.
void multiply_flags(state& s, u32 high, bool wide, u32 size) {
    u32 f = szp(high, size);
    if (wide) {
        f |= carry | overflow;
    }
    set_status(s, f, status_flags);
}

} // namespace

void divide_error(context& c) {
    raise(c, 0);
    // The 8086 and 80186 take the divide error as the instruction ends; the
    // 80286 and later return to the divide itself.
    c.after = c.s.kind <= model::i80186;
}

void multiply(context& c, u32 v, u32 size, bool is_signed) {
    state& s = c.s;
    u32 a = get_reg(s, eax, size);
    i64 p = is_signed ? signed_value(a, size) * signed_value(v, size)
                      : i64(u64(a) * (v & size_mask(size)));
    // A REP prefix sets the 8086's sign latch, which negates the product.
    if (c.rep != 0 && s.kind == model::i8086) {
        p = -p;
    }
    u64 r = u64(p);
    u32 high = u32(r >> (size * 8)) & size_mask(size);
    bool wide = is_signed ? p != signed_value(u32(r), size) : high != 0;
    if (size == 1) {
        set_reg(s, eax, 2, u32(r));
    } else {
        set_reg(s, eax, size, u32(r));
        set_reg(s, edx, size, high);
    }
    multiply_flags(s, high, wide, size);
}

u32 imul(state& s, u32 a, u32 b, u32 size) {
    i64 p = signed_value(a, size) * signed_value(b, size);
    u32 r = u32(p) & size_mask(size);
    multiply_flags(s, u32(u64(p) >> (size * 8)), p != signed_value(r, size), size);
    return r;
}

void divide(context& c, u32 v, u32 size, bool is_signed) {
    state& s = c.s;
    u32 bits = size * 8;
    u64 n = size == 1   ? get_reg(s, eax, 2)
            : size == 2 ? (u64(get_reg(s, edx, 2)) << 16) | get_reg(s, eax, 2)
                        : (u64(s.r[edx]) << 32) | s.r[eax];
    v &= size_mask(size);
    if (v == 0) {
        divide_error(c);
        return;
    }
    u64 q = 0;
    u64 r = 0;
    if (is_signed) {
        // The dividend as a signed number of twice the operand size.
        i64 sn = size == 4 ? i64(n) : i64(n << (64 - 2 * bits)) >> (64 - 2 * bits);
        i64 sv = signed_value(v, size);
        i64 max = (i64(1) << (bits - 1)) - 1;
        // The 8086's microcode refuses the most negative quotient too.
        i64 min = s.kind == model::i8086 ? -max : -max - 1;
        if (sv == -1 && sn == i64(u64(1) << 63)) {
            divide_error(c);
            return;
        }
        i64 sq = sn / sv;
        // A REP prefix sets the 8086's sign latch, which negates the quotient.
        if (c.rep != 0 && s.kind == model::i8086) {
            sq = -sq;
        }
        if (sq > max || sq < min) {
            divide_error(c);
            return;
        }
        q = u64(sq);
        r = u64(sn % sv);
    } else {
        q = n / v;
        r = n % v;
        if (q > size_mask(size)) {
            divide_error(c);
            return;
        }
    }
    if (size == 1) {
        set_reg(s, eax, 1, u32(q));
        set_reg(s, 4, 1, u32(r)); // AH
    } else {
        set_reg(s, eax, size, u32(q));
        set_reg(s, edx, size, u32(r));
    }
}

// DAA DAS AAA AAS (27 2F 37 3F) and AAM AAD (D4 D5).
void decimal_adjust(context& c, u32 op) {
    state& s = c.s;
    u32 al = s.r[eax] & 0xFF;
    u32 ah = (s.r[eax] >> 8) & 0xFF;
    u32 cf = s.flags & carry;
    bool af = (s.flags & adjust) != 0;
    bool low = (al & 0x0F) > 9 || af;
    switch (op) {
    case 0x27:
    case 0x2F: {
        bool up = op == 0x27;
        u32 f = 0;
        u32 r = al;
        if (low) {
            r = up ? r + 6 : r - 6;
            f |= adjust | (cf | ((r >> 8) & 1));
            r &= 0xFF;
        }
        // The 8086 compares with 9F rather than 99 when AF was set.
        if (al > (af && s.kind == model::i8086 ? 0x9FU : 0x99U) || cf != 0) {
            r = (up ? r + 0x60 : r - 0x60) & 0xFF;
            f |= carry;
        } else if (up || s.kind < model::i286) {
            // DAA starts CF afresh here. DAS keeps the borrow of its first
            // step on the 286 and later; the 8086 clears it, as measured.
            f &= ~carry;
        }
        // OF, undefined, as an 8086 leaves it: the sign changed the way an
        // addition (a subtraction) overflows.
        if (((up ? ~al & r : al & ~r) & 0x80) != 0) {
            f |= overflow;
        }
        set_status(s, f | szp(r, 1), status_flags);
        set_reg(s, eax, 1, r);
        break;
    }
    case 0x37:
    case 0x3F: {
        bool up = op == 0x37;
        u32 ax = s.r[eax] & 0xFFFF;
        if (low) {
            // The 80286 and later carry (borrow) from AL into AH; the 8086
            // adds to (subtracts from) each byte alone.
            if (s.kind >= model::i286) {
                ax = (up ? ax + 0x106 : ax - 0x106) & 0xFFFF;
            } else {
                ax = (((ah + (up ? 1 : 0xFF)) & 0xFF) << 8) | ((al + (up ? 6 : 0xFA)) & 0xFF);
            }
        }
        // The 8086 takes the other flags from adding 6 to AL (or 0).
        alu(s, up ? 0 : 5, al, low ? 6 : 0, 1);
        set_status(s, low ? carry | adjust : 0, carry | adjust);
        set_reg(s, eax, 2, ax & 0xFF0F);
        break;
    }
    case 0xD4: {
        u32 base = fetch8(c);
        if (base == 0) {
            // The flags of a zero result go with the divide error; the
            // 8086 clears CF, AF and OF too, as a real one was seen to. A
            // real 80286 leaves SF and ZF clear and PF as the parity of AL
            // shifted right by one.
            u32 f = s.kind == model::i286 ? szp(al >> 1, 1) & parity : szp(0, 1);
            set_status(s, f, s.kind == model::i8086 ? status_flags : u32(sign | zero | parity));
            c.keep_flags = true;
            divide_error(c);
            break;
        }
        u32 r = al % base;
        set_reg(s, eax, 2, ((al / base) << 8) | r);
        set_status(s, szp(r, 1), status_flags);
        break;
    }
    default: {
        u32 base = fetch8(c);
        u32 r = alu(s, 0, al, (ah * base) & 0xFF, 1);
        set_reg(s, eax, 2, r);
        break;
    }
    }
}

} // namespace machine::cpu
