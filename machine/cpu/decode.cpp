// SPDX-License-Identifier: MIT
// One step: the prefixes, the opcode, the ModRM operand, and what becomes of
// a fault or of the trap flag once the instruction is done.
#include "machine/cpu/core.h"

namespace machine::cpu {

namespace {

// Field by field: a copy of the whole struct would call memcpy, which the
// freestanding build lacks.
void copy(state& to, const state& from) {
    for (u32 i = 0; i < 8; ++i) {
        to.r[i] = from.r[i];
    }
    for (u32 i = 0; i < 6; ++i) {
        to.seg[i] = from.seg[i];
    }
    to.ip = from.ip;
    to.flags = from.flags;
    to.kind = from.kind;
    to.halted = from.halted;
    to.last_ea = from.last_ea;
}

} // namespace

void reset(state& s, model kind) {
    for (u32& r : s.r) {
        r = 0;
    }
    for (u16& sg : s.seg) {
        sg = 0;
    }
    s.halted = false;
    s.last_ea = 0;
    s.kind = kind;
    s.seg[cs] = 0xF000;
    s.ip = 0xFFF0;
    load_flags(s, 0);
    // The 80386 leaves its family and stepping in DX.
    if (kind == model::i386) {
        s.r[edx] = 0x0308;
    }
}

u32 fetch(context& c, u32 size) {
    u32 v = 0;
    for (u32 i = 0; i < size; ++i) {
        v |= u32(fetch8(c)) << (8 * i);
    }
    return v;
}

void decode_modrm(context& c) {
    u32 b = fetch8(c);
    c.mod = b >> 6;
    c.reg = (b >> 3) & 7;
    c.rm = b & 7;
    if (c.mod == 3) {
        return;
    }
    state& s = c.s;
    u32 sg = ds;
    u32 off;
    if (c.adsize == 2) {
        // BX+SI BX+DI BP+SI BP+DI SI DI BP BX
        constexpr u8 base[8] = {ebx, ebx, ebp, ebp, 8, 8, ebp, ebx};
        constexpr u8 index[8] = {esi, edi, esi, edi, esi, edi, 8, 8};
        if (c.mod == 0 && c.rm == 6) {
            off = fetch(c, 2);
        } else {
            off = base[c.rm] < 8 ? s.r[base[c.rm]] : 0;
            off += index[c.rm] < 8 ? s.r[index[c.rm]] : 0;
            if (base[c.rm] == ebp) {
                sg = ss;
            }
            off += c.mod == 1 ? u32(i32(i8(fetch8(c)))) : c.mod == 2 ? fetch(c, 2) : 0;
        }
        off &= 0xFFFF;
    } else {
        u32 rm = c.rm;
        off = 0;
        u32 basereg = rm;
        if (rm == 4) {
            u32 sib = fetch8(c);
            u32 idx = (sib >> 3) & 7;
            basereg = sib & 7;
            if (idx != 4) {
                off = s.r[idx] << (sib >> 6);
            }
        }
        if (basereg == 5 && c.mod == 0) {
            off += fetch(c, 4);
        } else {
            off += s.r[basereg];
            c.esp_based = basereg == esp;
            if (basereg == esp || basereg == ebp) {
                sg = ss;
            }
        }
        off += c.mod == 1 ? u32(i32(i8(fetch8(c)))) : c.mod == 2 ? fetch(c, 4) : 0;
    }
    c.ea = off;
    c.ea_seg = c.override >= 0 ? u32(c.override) : sg;
    s.last_ea = off;
}

void jump(context& c, u32 target) {
    if (c.opsize == 2) {
        target &= 0xFFFF;
    }
    if (target > 0xFFFF) {
        raise(c, 13);
        return;
    }
    c.s.ip = target;
}

void far_jump(context& c, u32 offset, u32 segment) {
    if (c.opsize == 2) {
        offset &= 0xFFFF;
    }
    if (offset > 0xFFFF) {
        raise(c, 13);
        return;
    }
    c.s.seg[cs] = u16(segment);
    c.s.ip = offset;
}

bool condition(const state& s, u32 cc) {
    u32 f = s.flags;
    bool r;
    switch (cc >> 1) {
    case 0:
        r = (f & overflow) != 0;
        break;
    case 1:
        r = (f & carry) != 0;
        break;
    case 2:
        r = (f & zero) != 0;
        break;
    case 3:
        r = (f & (carry | zero)) != 0;
        break;
    case 4:
        r = (f & sign) != 0;
        break;
    case 5:
        r = (f & parity) != 0;
        break;
    case 6:
        r = ((f & sign) != 0) != ((f & overflow) != 0);
        break;
    default:
        r = (f & zero) != 0 || ((f & sign) != 0) != ((f & overflow) != 0);
        break;
    }
    return r != ((cc & 1) != 0);
}

// Through the table at 0000:0000, with the stack wrapping within its
// segment: the way in is never itself a fault.
void take_interrupt(context& c, u32 vector, u32 return_ip) {
    state& s = c.s;
    u32 stack = u32(s.seg[ss]) << 4;
    const u32 words[3] = {s.flags & 0xFFFF, s.seg[cs], return_ip & 0xFFFF};
    for (u32 w : words) {
        u32 sp = (s.r[esp] - 2) & 0xFFFF;
        set_reg(s, esp, 2, sp);
        for (u32 i = 0; i < 2; ++i) {
            u32 a = (stack + ((sp + i) & 0xFFFF)) & (address_space - 1);
            if (a < c.m.rom_start) {
                c.m.bytes[a] = u8(w >> (8 * i));
            }
        }
    }
    s.flags &= ~(trap | interrupt);
    const u32 entry = vector * 4;
    const u8* v = &c.m.bytes[entry];
    s.ip = u32(v[0]) | u32(v[1]) << 8;
    s.seg[cs] = u16(v[2] | v[3] << 8);
}

namespace {

// The prefixes a model knows; anything else ends the run of them.
bool prefix(context& c, u32 op) {
    bool i386 = c.s.kind == model::i386;
    switch (op) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
        c.override = int((op >> 3) & 3);
        return true;
    case 0x64:
    case 0x65:
        if (i386) {
            c.override = int(op - 0x60);
        }
        return i386;
    case 0x66:
        if (i386) {
            c.opsize = 4;
        }
        return i386;
    case 0x67:
        if (i386) {
            c.adsize = 4;
        }
        return i386;
    case 0xF0:
        return true;
    case 0xF1: // the 8086 takes it as LOCK
        return c.s.kind == model::i8086;
    case 0xF2:
    case 0xF3:
        c.rep = op;
        return true;
    default:
        return false;
    }
}

} // namespace

bool step(state& s, memory& m) {
    if (s.halted) {
        return false;
    }
    state before;
    copy(before, s);
    context c{s, m, s.ip, 0, 2, 2, -1, 0, no_fault, false, false, 0, 0, 0, 0, ds};
    u32 op = fetch8(c);
    // The 80286 and 80386 stop a run of prefixes at their instruction
    // length; the older processors would read on, so a step ends after 16
    // of them, which are forgotten.
    for (u32 n = 1; c.fault == no_fault && prefix(c, op); ++n) {
        if (n == 16) {
            return true;
        }
        op = fetch8(c);
    }
    if (c.fault == no_fault) {
        if (op == 0x0F && s.kind >= model::i286) {
            execute_0f(c);
        } else {
            execute_base(c, op);
        }
    }
    if (c.fault != no_fault) {
        u32 next = s.ip;
        u32 regs[8];
        for (u32 r = 0; r < 8; ++r) {
            regs[r] = s.r[r];
        }
        u32 flags = s.flags;
        copy(s, before);
        for (u32 r = 0; r < 8; ++r) {
            if ((c.kept >> r & 1) != 0) {
                s.r[r] = regs[r];
            }
        }
        if (c.keep_flags) {
            s.flags = flags;
        }
        take_interrupt(c, u32(c.fault), c.after ? next : before.ip);
    } else if ((before.flags & trap) != 0 && !c.no_trap) {
        take_interrupt(c, 1, s.ip);
    }
    return !s.halted;
}

} // namespace machine::cpu
