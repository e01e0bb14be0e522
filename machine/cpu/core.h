// SPDX-License-Identifier: MIT
// What the parts of the processor share while one instruction runs: the
// decoded prefixes and ModRM operand, the way to memory with the segment
// checks of each model, the stack, and the flag routines every family calls.
#pragma once

#include "machine/cpu/cpu.h"

namespace machine::cpu {

inline constexpr int no_fault = -1;
inline constexpr u32 status_flags = carry | parity | adjust | zero | sign | overflow;

// One instruction on its way through decode and execution.
struct context {
    state& s;
    memory& m;
    u32 start_ip;     // its first byte, prefixes included
    u32 length;       // bytes fetched so far
    u32 opsize;       // operand size in bytes: 2 or 4 (1 is chosen per opcode)
    u32 adsize;       // address size in bytes: 2 or 4
    int override;     // segment override, or -1
    u32 rep;          // 0, 0xF2 or 0xF3
    int fault;        // no_fault, or the vector the instruction raised
    bool after;       // the fault pushes the IP of the next instruction
    bool no_trap;     // the instruction itself went through the table
    u32 mod, reg, rm; // the ModRM byte's fields
    u32 ea;           // the memory operand's offset
    u32 ea_seg;       // and its segment
    // What a fault leaves as the instruction had made it, as the processor
    // does, rather than as it was before the instruction.
    u32 kept = 0; // bit r: general register r
    bool keep_flags = false;
    bool esp_based = false; // the operand's address has ESP for its base
};

inline bool at_least(const state& s, model k) {
    return s.kind >= k;
}

inline void raise(context& c, int vector) {
    if (c.fault == no_fault) {
        c.fault = vector;
    }
}

// ---- registers ----

inline u32 size_mask(u32 size) {
    return size == 4 ? 0xFFFFFFFFU : (1U << (size * 8)) - 1;
}
inline u32 sign_bit(u32 size) {
    return 1U << ((size * 8 - 1) & 31); // size is 1, 2 or 4
}
inline i64 signed_value(u32 v, u32 size) {
    u32 sb = sign_bit(size);
    return i64((v & size_mask(size)) ^ sb) - i64(sb);
}

// An 8-bit register number names AL, CL, DL, BL, AH, CH, DH, BH.
inline u32 get_reg(const state& s, u32 r, u32 size) {
    if (size == 1) {
        return (s.r[r & 3] >> ((r & 4) << 1)) & 0xFF;
    }
    return s.r[r] & size_mask(size);
}
inline void set_reg(state& s, u32 r, u32 size, u32 v) {
    if (size == 1) {
        const u32 low_bit = (r & 4) << 1; // AH to BH are bits 8 to 15
        s.r[r & 3] = (s.r[r & 3] & ~(0xFFU << low_bit)) | ((v & 0xFF) << low_bit);
    } else if (size == 2) {
        s.r[r] = (s.r[r] & 0xFFFF0000U) | (v & 0xFFFF);
    } else {
        s.r[r] = v;
    }
}

// ---- memory ----

// On the 80286 and 80386 an access must lie wholly within the 64 KiB of its
// segment; the older processors wrap around within the segment instead.
// The 80286 in real mode reports every such access with INT 0Dh; the 80386
// reports one through SS as a stack fault, INT 0Ch.
inline bool in_limit(context& c, u32 sg, u32 off, u32 size) {
    if (c.s.kind >= model::i286 && off > 0x10000U - size) {
        raise(c, sg == ss && c.s.kind == model::i386 ? 12 : 13);
        return false;
    }
    return true;
}

inline u32 read(context& c, u32 sg, u32 off, u32 size) {
    if (!in_limit(c, sg, off, size)) {
        return 0;
    }
    u32 base = u32(c.s.seg[sg]) << 4;
    u32 v = 0;
    for (u32 i = 0; i < size; ++i) {
        v |= u32(c.m.bytes[(base + ((off + i) & 0xFFFF)) & (address_space - 1)]) << (8 * i);
    }
    return v;
}

inline void write(context& c, u32 sg, u32 off, u32 size, u32 v) {
    if (!in_limit(c, sg, off, size) || c.fault != no_fault) {
        return;
    }
    u32 base = u32(c.s.seg[sg]) << 4;
    for (u32 i = 0; i < size; ++i) {
        u32 a = (base + ((off + i) & 0xFFFF)) & (address_space - 1);
        if (a < c.m.rom_start) {
            c.m.bytes[a] = u8(v >> (8 * i));
        }
    }
}

inline u8 fetch8(context& c) {
    // The 80286 takes no instruction of more than 10 bytes, the 80386 none
    // of more than 15; the older processors read on.
    u32 longest = c.s.kind == model::i386 ? 15 : 10;
    if (++c.length > longest && c.s.kind >= model::i286) {
        raise(c, 13);
    }
    u32 ip = c.s.ip;
    if (!in_limit(c, cs, ip, 1)) {
        return 0;
    }
    c.s.ip = c.s.kind >= model::i286 ? ip + 1 : (ip + 1) & 0xFFFF;
    return c.m.bytes[((u32(c.s.seg[cs]) << 4) + ip) & (address_space - 1)];
}

u32 fetch(context& c, u32 size);

// The offset of the part after `size` bytes of a memory operand read in two
// parts (a far pointer's segment, BOUND's upper bound): the 80286 adds
// within the 64 KiB of the segment, so that an operand at FFFEh takes its
// second word from offset 0; the 80386 checks the operand whole.
inline u32 second_part(const context& c, u32 size) {
    u32 off = c.ea + size;
    return c.s.kind == model::i286 ? off & 0xFFFF : off;
}

// The segment of a data operand: the override, else DS.
inline u32 data_seg(const context& c) {
    return c.override >= 0 ? u32(c.override) : u32(ds);
}

// ---- ModRM ----

void decode_modrm(context& c);
inline u32 get_rm(context& c, u32 size) {
    return c.mod == 3 ? get_reg(c.s, c.rm, size) : read(c, c.ea_seg, c.ea, size);
}
inline void set_rm(context& c, u32 size, u32 v) {
    if (c.mod == 3) {
        set_reg(c.s, c.rm, size, v);
    } else {
        write(c, c.ea_seg, c.ea, size, v);
    }
}

// ---- stack: real mode addresses it through SP ----

inline void push(context& c, u32 v, u32 size) {
    u32 sp = (c.s.r[esp] - size) & 0xFFFF;
    write(c, ss, sp, size, v);
    set_reg(c.s, esp, 2, sp);
}
inline u32 pop(context& c, u32 size) {
    u32 sp = c.s.r[esp] & 0xFFFF;
    u32 v = read(c, ss, sp, size);
    set_reg(c.s, esp, 2, sp + size);
    return v;
}

// ---- flow ----

// A near jump: the new IP within operand size; beyond the segment on the
// 80386 it is a fault.
void jump(context& c, u32 target);
void far_jump(context& c, u32 offset, u32 segment);
bool condition(const state& s, u32 cc);
void take_interrupt(context& c, u32 vector, u32 return_ip);
inline void invalid(context& c) {
    raise(c, 6);
}

// ---- flags ----

u32 szp(u32 r, u32 size);
inline void set_status(state& s, u32 f, u32 which) {
    s.flags = (s.flags & ~which) | (f & which);
}
// FLAGS loaded by POPF or IRET, limited to what the model keeps.
void load_flags(state& s, u32 v);

// ADD OR ADC SBB AND SUB XOR CMP, by their encoding number; sets the flags
// and gives the result (which CMP does not store).
u32 alu(state& s, u32 op, u32 a, u32 b, u32 size);
u32 inc_dec(state& s, u32 a, bool dec, u32 size);
// ROL ROR RCL RCR SHL SHR SAL SAR, by their encoding number; the count is
// already limited as the model limits it.
u32 shift(state& s, u32 op, u32 v, u32 count, u32 size);
u32 double_shift(state& s, bool right, u32 dest, u32 src, u32 count, u32 size);

// ---- families ----

void execute_base(context& c, u32 op);
void execute_0f(context& c);
void string_op(context& c, u32 op);
void multiply(context& c, u32 v, u32 size, bool is_signed);
void divide(context& c, u32 v, u32 size, bool is_signed);
u32 imul(state& s, u32 a, u32 b, u32 size);
void divide_error(context& c);
void decimal_adjust(context& c, u32 op);

} // namespace machine::cpu
