// SPDX-License-Identifier: MIT
// FONTGRID.COM, a test aid: puts the 256 character codes into video memory,
// code n in cell n of the 80x25 text screen (light grey on black), leaves
// the cursor on the blank cell at row 10, column 0, and waits for a key, so
// that a frame of the engine shows every glyph of its font and its cursor.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        mov     $0x0003, %ax            // text mode 80x25: a clear screen
        int     $0x10
        mov     $0xB800, %ax
        mov     %ax, %es
        xor     %di, %di
        mov     $0x0700, %ax            // code 0, attribute 07
        mov     $256, %cx
1:      stosw
        inc     %al
        loop    1b
        mov     $0x02, %ah              // the cursor to row 10, column 0
        xor     %bh, %bh
        mov     $0x0A00, %dx
        int     $0x10
        mov     $0x08, %ah              // wait for a key, without echo
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21
