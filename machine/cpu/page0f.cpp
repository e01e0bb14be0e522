// SPDX-License-Identifier: MIT
// The 0F page: the 80286's system instructions as real mode allows them, and
// the 80386's additions. What a model lacks is an invalid opcode.
#include "machine/cpu/core.h"

namespace machine::cpu {

namespace {

// The machine status word: no coprocessor (EM), real mode. The 80286 reads
// its unused bits as ones.
u32 status_word(const state& s) {
    return s.kind == model::i286 ? 0xFFF4 : 0x0004;
}

void system_group(context& c, u32 op) {
    decode_modrm(c);
    // Of 0F 00 (SLDT STR LLDT LTR VERR VERW) real mode knows none. Of 0F 01
    // the machine keeps SMSW and LMSW; the descriptor-table loads and stores
    // are not kept, as the interrupt table stays at 0000:0000.
    if (op == 1 && c.reg == 4) {
        set_rm(c, c.mod == 3 ? c.opsize : 2, status_word(c.s));
    } else if (op == 1 && c.reg == 6) {
        // Setting PE would enter protected mode, which this machine lacks.
        if ((get_rm(c, 2) & 1) != 0) {
            invalid(c);
        }
    } else {
        invalid(c);
    }
}

// BT BTS BTR BTC: the bit's number, from a register or an immediate.
void bit_test(context& c, u32 op, u32 bit, bool from_register) {
    u32 size = c.opsize;
    u32 bits = size * 8;
    if (from_register && c.mod != 3) {
        // The register's bit number reaches beyond the operand, either way.
        i64 n = signed_value(bit, size);
        c.ea = (c.ea + u32(i32((n >> (size == 4 ? 5 : 4)) * i64(size)))) & size_mask(c.adsize);
    }
    bit &= bits - 1;
    u32 v = get_rm(c, size);
    u32 m = 1U << bit;
    c.s.flags = (c.s.flags & ~carry) | ((v >> bit) & 1);
    switch (op & 3) {
    case 1:
        set_rm(c, size, v | m);
        break;
    case 2:
        set_rm(c, size, v & ~m);
        break;
    case 3:
        set_rm(c, size, v ^ m);
        break;
    default:
        break;
    }
}

} // namespace

void execute_0f(context& c) {
    state& s = c.s;
    u32 op = fetch8(c);
    if (s.kind == model::i286) {
        if (op <= 1) {
            system_group(c, op);
        } else if (op != 6) { // CLTS: no task-switched bit to clear
            invalid(c);
        }
        return;
    }
    u32 size = c.opsize;
    if (op >= 0x80 && op <= 0x8F) {
        u32 rel = fetch(c, size);
        if (condition(s, op & 15)) {
            jump(c, s.ip + rel);
        }
        return;
    }
    if (op >= 0x90 && op <= 0x9F) {
        decode_modrm(c);
        set_rm(c, 1, condition(s, op & 15) ? 1 : 0);
        return;
    }
    switch (op) {
    case 0x00:
    case 0x01:
        system_group(c, op);
        break;
    case 0x06:
        break;
    case 0x20:
    case 0x22: {
        // MOV to and from the control registers, always on a register. CR0
        // reads as real mode with no coprocessor; a write that would turn on
        // protection or paging is refused, others are lost. CR2 and CR3 read
        // as zero.
        decode_modrm(c);
        const bool present = c.reg == 0 || c.reg == 2 || c.reg == 3;
        const bool protects = op == 0x22 && c.reg == 0 && (s.r[c.rm] & 0x80000001U) != 0;
        if (!present || protects) {
            invalid(c);
        } else if (op == 0x20) {
            s.r[c.rm] = c.reg == 0 ? status_word(s) : 0;
        }
        break;
    }
    case 0xA0:
    case 0xA8:
        push(c, s.seg[op == 0xA0 ? fs : gs], size);
        break;
    case 0xA1:
    case 0xA9: {
        u32 v = pop(c, size);
        if (c.fault == no_fault) {
            s.seg[op == 0xA1 ? fs : gs] = u16(v);
        }
        break;
    }
    case 0xA3:
    case 0xAB:
    case 0xB3:
    case 0xBB:
        decode_modrm(c);
        bit_test(c, op >> 3, get_reg(s, c.reg, size), true);
        break;
    case 0xBA:
        decode_modrm(c);
        if (c.reg < 4) {
            invalid(c);
        } else {
            bit_test(c, c.reg, fetch8(c), false);
        }
        break;
    case 0xA4:
    case 0xA5:
    case 0xAC:
    case 0xAD: {
        decode_modrm(c);
        u32 v = get_rm(c, size);
        u32 count = (op & 1) != 0 ? s.r[ecx] : fetch8(c);
        if ((count & 31) != 0) {
            set_rm(c, size, double_shift(s, op >= 0xAC, v, get_reg(s, c.reg, size), count, size));
        }
        break;
    }
    case 0xAF:
        decode_modrm(c);
        set_reg(s, c.reg, size, imul(s, get_reg(s, c.reg, size), get_rm(c, size), size));
        break;
    case 0xB2:
    case 0xB4:
    case 0xB5: {
        constexpr u8 target[4] = {ss, 0, fs, gs};
        decode_modrm(c);
        if (c.mod == 3) {
            invalid(c);
            break;
        }
        u32 off = read(c, c.ea_seg, c.ea, size);
        u32 sel = read(c, c.ea_seg, c.ea + size, 2);
        if (c.fault == no_fault) {
            set_reg(s, c.reg, size, off);
            s.seg[target[op - 0xB2]] = u16(sel);
        }
        break;
    }
    case 0xB6:
    case 0xB7:
    case 0xBE:
    case 0xBF: {
        decode_modrm(c);
        u32 from = (op & 1) != 0 ? 2 : 1;
        u32 v = get_rm(c, from);
        if (op >= 0xBE) {
            v = u32(i32(signed_value(v, from)));
        }
        set_reg(s, c.reg, size, v);
        break;
    }
    case 0xBC:
    case 0xBD: {
        decode_modrm(c);
        u32 v = get_rm(c, size);
        if (v == 0) {
            s.flags |= zero;
            break;
        }
        s.flags &= ~zero;
        set_reg(s, c.reg, size, op == 0xBC ? u32(__builtin_ctz(v)) : u32(31 - __builtin_clz(v)));
        break;
    }
    default:
        invalid(c);
        break;
    }
}

} // namespace machine::cpu
