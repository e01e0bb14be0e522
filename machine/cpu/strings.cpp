// SPDX-License-Identifier: MIT
// The string instructions, with REP: MOVS CMPS STOS LODS SCAS INS OUTS.
// A repeated one does one round a step and, while rounds remain, leaves IP
// on its first prefix, as the processor does when an interrupt comes
// between rounds: SI, DI and CX show the progress, a fault in a round keeps
// the rounds before it, and each round counts against a budget of steps.
#include "machine/cpu/core.h"

namespace machine::cpu {

namespace {

// A round's accesses to memory, in the order the processor makes them.
struct access {
    bool di;     // through ES:DI, else through the data segment and SI
    bool store;  // a write, else a read
    u32 counted; // the rounds an 80286 has counted off CX when it faults here
};
struct round_plan {
    u32 count;
    access at[2];
};

// The 80286 advances SI or DI for an access before it knows that the access
// faults, and counts CX down ahead of the round, so a fault part way leaves
// them as a real one was seen to: the pointers of the accesses made so far,
// the faulting one included, moved on; CX counted as the table gives.
// (CMPS reads ES:DI first there.)
round_plan plan_of(u32 kind) {
    switch (kind) {
    case 0xA4: // MOVS
        return {2, {{false, false, 1}, {true, true, 2}}};
    case 0xA6: // CMPS
        return {2, {{true, false, 0}, {false, false, 1}}};
    case 0xAA: // STOS
    case 0x6C: // INS
        return {1, {{true, true, 2}, {}}};
    case 0xAE: // SCAS
        return {1, {{true, false, 1}, {}}};
    default: // LODS, OUTS
        return {1, {{false, false, 1}, {}}};
    }
}

// Keeps what the 80286 has done when access `n` of a round faults.
void fault_part_way(context& c, const round_plan& plan, u32 n, u32 delta) {
    state& s = c.s;
    if (s.kind != model::i286) {
        return;
    }
    for (u32 i = 0; i <= n; ++i) {
        u32 r = plan.at[i].di ? edi : esi;
        set_reg(s, r, c.adsize, s.r[r] + delta);
        c.kept |= 1U << r;
    }
    if (c.rep != 0) {
        set_reg(s, ecx, c.adsize, get_reg(s, ecx, c.adsize) - plan.at[n].counted);
        c.kept |= 1U << ecx;
    }
}

} // namespace

void string_op(context& c, u32 op) {
    state& s = c.s;
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    u32 kind = (op & 0xFE);
    u32 amask = size_mask(c.adsize);
    u32 delta = (s.flags & direction) != 0 ? 0U - size : size;
    bool compare = kind == 0xA6 || kind == 0xAE;
    if (c.rep != 0 && get_reg(s, ecx, c.adsize) == 0) {
        return;
    }
    const round_plan plan = plan_of(kind);
    u32 value[2] = {0, 0};
    for (u32 n = 0; n < plan.count; ++n) {
        const access& x = plan.at[n];
        u32 sg = x.di ? u32(es) : data_seg(c);
        u32 off = s.r[x.di ? edi : esi] & amask;
        if (!x.store) {
            value[n] = read(c, sg, off, size);
        } else if (kind == 0xA4) {
            write(c, sg, off, size, value[0]);
        } else {
            // STOS stores AL, AX or EAX; INS what the port gives, and no
            // device answers here.
            write(c, sg, off, size, kind == 0xAA ? get_reg(s, eax, size) : ~0U);
        }
        if (c.fault != no_fault) {
            fault_part_way(c, plan, n, delta);
            return;
        }
    }
    if (kind == 0xAC) {
        set_reg(s, eax, size, value[0]);
    } else if (kind == 0xA6) {
        alu(s, 7, value[1], value[0], size); // [SI] - [DI]
    } else if (kind == 0xAE) {
        alu(s, 7, get_reg(s, eax, size), value[0], size);
    }
    for (u32 n = 0; n < plan.count; ++n) {
        u32 r = plan.at[n].di ? edi : esi;
        set_reg(s, r, c.adsize, s.r[r] + delta);
    }
    if (c.rep == 0) {
        return;
    }
    u32 count = (get_reg(s, ecx, c.adsize) - 1) & amask;
    set_reg(s, ecx, c.adsize, count);
    // REPE (F3) goes on while equal, REPNE (F2) while not.
    if (count != 0 && (!compare || ((s.flags & zero) != 0) == (c.rep == 0xF3))) {
        s.ip = c.start_ip;
    }
}

} // namespace machine::cpu
