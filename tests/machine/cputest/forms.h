// SPDX-License-Identifier: MIT
// What the form table (forms.S) and the driver (cputest.cpp) agree on: the
// layout of a form's record, the register and flag bits, and the names of
// the operand sets and of the rules that refine a form's flags. Only
// #defines, for the assembler reads this file too.
#pragma once

// A form's record, 28 bytes:
//   +0  name (pointer to a NUL-ended string)
//   +4  stub (address of its code; the driver calls it with every register
//       loaded, and it returns with RET)
//   +8  operand size in bits (8, 16, 32)
//   +9  operand set (V_...)
//   +10 flags on entry (FIN_...)
//   +11 rule (RULE_...)
//   +12 registers it reads (R_...)
//   +14 registers it writes (R_...), R_MEM if it writes the memory area
//   +16 the flags it defines (F_...)
//   +18 the count or immediate built into the stub, for the rules
//   +20 notes (NOTE_...)
//   +24 the immediate operand of a three-operand IMUL
#define FORM_SIZE 28

// Registers, in the order the instruction encoding numbers them.
#define R_EAX 0x01
#define R_ECX 0x02
#define R_EDX 0x04
#define R_EBX 0x08
#define R_ESP 0x10
#define R_EBP 0x20
#define R_ESI 0x40
#define R_EDI 0x80
#define R_MEM 0x100

// Bits of FLAGS.
#define F_CF 0x0001
#define F_PF 0x0004
#define F_AF 0x0010
#define F_ZF 0x0040
#define F_SF 0x0080
#define F_DF 0x0400
#define F_OF 0x0800
#define F_STATUS 0x08D5
#define F_LOGIC (F_CF | F_PF | F_ZF | F_SF | F_OF)

// Operand sets: which registers get the edge values and which get random
// ones (every other register is random, and printed only if the form reads
// it).
#define V_ONE 1        // EAX: edge values, then random ones
#define V_TWO 2        // EAX and EBX: every pair of edge values, then random pairs
#define V_LOGIC 3      // EAX and EBX: pairs of fewer edge values
#define V_FEW 4        // EAX and EBX: two pairs of edge values and a random pair
#define V_SOURCE 5     // EBX: edge values, then random ones, single bits too
#define V_COUNT 6      // EAX value (EBX too for a double shift), CL the count
#define V_IMM 7        // EAX (and EBX) a few values; the count is in the stub
#define V_DIVIDE 8     // EDX:EAX by EBX: fitting quotients, remainders, faults
#define V_BITS 9       // EAX random, EBX bit offsets beyond the operand too
#define V_DECIMAL 10   // AL: the decimal-adjust edges, AH random
#define V_CONDITION 11 // every combination of CF PF ZF SF OF; one line a form
#define V_RANDOM 12    // all registers random, a few cases
#define V_STRING 13    // ESI, EDI, ECX and the memory area set up for strings
#define V_FLAGS 14     // EBX: values for POPF
#define V_LOOP 15      // ECX: loop counts, EBX a mask for the loop's test
#define V_FRAME 16     // EBP points at a frame in the memory area
#define V_ADDRESS 17   // registers for address forms: random, all ones, mixed
#define V_TABLE 18     // EBX points at the memory area, AL random

// Flags on entry, besides the random status flags.
#define FIN_ANY 0  // one run, random status flags
#define FIN_CF 1   // two runs: CF clear, CF set
#define FIN_AF 2   // two runs: AF clear, AF set
#define FIN_AFCF 3 // four runs: every AF and CF
#define FIN_DF 4   // two runs: DF clear, DF set

// Rules that refine the defined flags (and what is printed) from the
// operands.
#define RULE_NONE 0
#define RULE_SHIFT 1   // SHL SHR SAR: count 0 keeps all; OF at count 1
#define RULE_ROTATE 2  // ROL ROR RCL RCR: count 0 keeps all; OF at count 1
#define RULE_DOUBLE 3  // SHLD SHRD: as a shift; beyond the size, nothing
#define RULE_SCAN 4    // BSF BSR: a zero source leaves the result out
#define RULE_DIVIDE 5  // a divide error is printed as such
#define RULE_PUSHA 6   // the pushed SP is printed from the stack's start
#define RULE_FRAME 7   // ENTER: SP, BP and the frame from the stack's start
#define RULE_PRODUCT 8 // two- and three-operand IMUL: EAX (or the immediate) by EBX

// Notes, bits.
#define NOTE_HOST                                                                                  \
    1              // means the same in 32-bit protected mode: a build of the
                   // table for the host's own processor can run it too
#define NOTE_SHR 2 // for RULE_SHIFT: SHL or SHR, CF undefined from the size on
