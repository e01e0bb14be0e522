// SPDX-License-Identifier: MIT
// The string instructions, with REP: MOVS CMPS STOS LODS SCAS INS OUTS.
// A repeated one does one round a step and, while rounds remain, leaves IP
// on its first prefix, as the processor does when an interrupt comes
// between rounds: SI, DI and CX show the progress, a fault in a round keeps
// the rounds before it, and each round counts against a budget of steps.
#include "machine/cpu/core.h"

namespace machine::cpu {

void string_op(context& c, u32 op) {
    state& s = c.s;
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    u32 kind = (op & 0xFE);
    u32 amask = size_mask(c.adsize);
    u32 delta = (s.flags & direction) != 0 ? 0U - size : size;
    bool compare = kind == 0xA6 || kind == 0xAE;
    bool uses_si = kind == 0xA4 || kind == 0xA6 || kind == 0xAC || kind == 0x6E;
    bool uses_di = kind != 0xAC && kind != 0x6E;
    if (c.rep != 0 && get_reg(s, ecx, c.adsize) == 0) {
        return;
    }
    u32 si = s.r[esi] & amask;
    u32 di = s.r[edi] & amask;
    u32 a = 0;
    if (uses_si) {
        a = read(c, data_seg(c), si, size);
    }
    switch (kind) {
    case 0xA4: // MOVS
        write(c, es, di, size, a);
        break;
    case 0xA6: // CMPS
        alu(s, 7, a, read(c, es, di, size), size);
        break;
    case 0xAA: // STOS
        write(c, es, di, size, get_reg(s, eax, size));
        break;
    case 0xAC: // LODS
        set_reg(s, eax, size, a);
        break;
    case 0xAE: // SCAS
        alu(s, 7, get_reg(s, eax, size), read(c, es, di, size), size);
        break;
    case 0x6C: // INS: no device answers
        write(c, es, di, size, ~0U);
        break;
    default: // OUTS: the data go nowhere
        break;
    }
    if (c.fault != no_fault) {
        return;
    }
    if (uses_si) {
        set_reg(s, esi, c.adsize, si + delta);
    }
    if (uses_di) {
        set_reg(s, edi, c.adsize, di + delta);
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
