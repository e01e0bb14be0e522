// SPDX-License-Identifier: MIT
// The program both speed measures of the machine run: 16,777,216 rounds of
// five instructions, with 32-bit operands and a LOOP that counts in ECX.
#pragma once

// clang-format off
inline const unsigned char machine_loop[] = {
    0x66, 0xB9, 0x00, 0x00, 0x00, 0x01, // mov ecx, 1000000h
    0x66, 0x31, 0xC0,                   // xor eax, eax
    0x66, 0x01, 0xC8,                   // round: add eax, ecx
    0x66, 0xD1, 0xE0,                   //        shl eax, 1
    0x89, 0xC3,                         //        mov bx, ax
    0x43,                               //        inc bx
    0x67, 0xE2, 0xF4,                   //        loop round (ECX)
    0xB8, 0x00, 0x4C,                   // mov ax, 4C00h
    0xCD, 0x21,                         // int 21h
};
// clang-format on
