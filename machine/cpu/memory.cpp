// SPDX-License-Identifier: MIT
// The way to memory: segment and offset to a linear address within 1 MiB,
// the segment limit as each model checks it, and the read-only ROM.
#include "machine/cpu/core.h"

namespace machine::cpu {

bool in_limit(context& c, u32 sg, u32 off, u32 size) {
    if (c.s.kind >= model::i286 && off > 0x10000u - size) {
        raise(c, sg == ss ? 12 : 13);
        return false;
    }
    return true;
}

u32 read(context& c, u32 sg, u32 off, u32 size) {
    if (!in_limit(c, sg, off, size))
        return 0;
    u32 base = u32(c.s.seg[sg]) << 4;
    u32 v = 0;
    for (u32 i = 0; i < size; ++i)
        v |= u32(c.m.bytes[(base + ((off + i) & 0xFFFF)) & (address_space - 1)]) << (8 * i);
    return v;
}

void write(context& c, u32 sg, u32 off, u32 size, u32 v) {
    if (!in_limit(c, sg, off, size) || c.fault != no_fault)
        return;
    u32 base = u32(c.s.seg[sg]) << 4;
    for (u32 i = 0; i < size; ++i) {
        u32 a = (base + ((off + i) & 0xFFFF)) & (address_space - 1);
        if (a < c.m.rom_start)
            c.m.bytes[a] = u8(v >> (8 * i));
    }
}

} // namespace machine::cpu
