// SPDX-License-Identifier: MIT
// The form table and the register blocks of exec.S, as C++ sees them.
#pragma once

#include "forms.h"
#include <cstdint>

namespace cputest {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;

struct form {
    const char* name;
    u32 stub;
    u8 size;
    u8 vals;
    u8 fin;
    u8 rule;
    u16 reads;
    u16 writes;
    u16 defined;
    u16 count;
    u32 notes;
    u32 immediate;
};
static_assert(sizeof(form) == FORM_SIZE);

// EAX ECX EDX EBX ESP EBP ESI EDI, then FLAGS.
struct registers {
    u32 r[8];
    u32 flags;
};

enum reg_index { eax, ecx, edx, ebx, esp, ebp, esi, edi };

inline constexpr unsigned memory_size = 96;
inline constexpr unsigned operand_offset = 48;

} // namespace cputest

extern "C" {
extern const cputest::form cputest_forms[];
extern const cputest::form cputest_forms_end[];
extern cputest::registers cputest_in;
extern cputest::registers cputest_out;
extern cputest::u32 cputest_call_sp;
extern cputest::u32 cputest_sp[2];
extern cputest::u8 cputest_mem[cputest::memory_size];
extern volatile cputest::u32 cputest_faults;
extern volatile cputest::u32 cputest_fault_ip;
extern const cputest::u8 cputest_tail[];
void cputest_exec(cputest::u32 stub);
void cputest_hook_divide();
void cputest_unhook_divide();
int cputest_main();
}
