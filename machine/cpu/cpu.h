// SPDX-License-Identifier: MIT
// The processor: an x86 in real mode, as an 8086, an 80186, an 80286 or an
// 80386. Its whole state is one plain struct; memory is another; `step`
// carries out one instruction, faults included, which go through the
// interrupt table as on the processor.
#pragma once

#include "machine/types.h"

namespace machine::cpu {

enum class model : u8 { i8086, i80186, i286, i386 };

// The general registers in the order the instruction encoding numbers them.
enum reg : u8 { eax, ecx, edx, ebx, esp, ebp, esi, edi };
// The segment registers, likewise.
enum sreg : u8 { es, cs, ss, ds, fs, gs };

// The bits of FLAGS (and EFLAGS).
enum flag : u32 {
    carry = 1U << 0,
    parity = 1U << 2,
    adjust = 1U << 4,
    zero = 1U << 6,
    sign = 1U << 7,
    trap = 1U << 8,
    interrupt = 1U << 9,
    direction = 1U << 10,
    overflow = 1U << 11,
    io_privilege = 3U << 12,
    nested_task = 1U << 14,
};

struct state {
    u32 r[8];   // EAX ... EDI; the 16- and 8-bit registers are their low parts
    u16 seg[6]; // ES, CS, SS, DS, FS, GS
    u32 ip;     // EIP; real mode keeps it below 10000h
    u32 flags;  // EFLAGS as PUSHF(D) would store it on this model
    model kind;
    bool halted; // a HLT was carried out; `step` does nothing more
    // The offset of the last memory operand a ModRM byte gave: the 8086
    // keeps it in an internal register, which LEA, LES and LDS on a
    // register operand use in its place.
    u32 last_ea;
};

// 1 MiB of address space; linear addresses wrap at 1 MiB, as with the A20
// line off. Bytes from `rom_start` up are read-only: writes there are lost.
inline constexpr u32 address_space = 1U << 20;
struct memory {
    u8 bytes[address_space];
    u32 rom_start;
};

// The state a model has at reset, with CS:IP = F000:FFF0 and its FLAGS.
void reset(state& s, model kind);

// Carries out one instruction, with its prefixes. A fault (divide error,
// invalid opcode, a word or more at the end of a segment, ...) pushes FLAGS,
// CS and IP and continues at the vector's address, as the model does; INT n
// does the same. Returns false when the processor is halted.
bool step(state& s, memory& m);

} // namespace machine::cpu
