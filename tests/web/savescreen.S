// SPDX-License-Identifier: MIT
// SAVESCR.COM, a test aid: copies the 80x25 text screen (video memory at
// B800:0000, a character byte and an attribute byte per cell) into a file,
// SCREEN.BIN or the name on its command line, so that a test can read back
// exactly what the screen shows; then waits for a key, so that the screen
// holds still while the test looks at the page too.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        mov     $0x81, %si              // the command line, after its length byte
        mov     $name, %dx
1:      lodsb                           // skip the blanks before the name
        cmp     $' ', %al
        je      1b
        cmp     $0x0D, %al
        je      create                  // no name: SCREEN.BIN
        lea     -1(%si), %dx
2:      lodsb                           // the name ends at a blank or the CR
        cmp     $' ', %al
        je      3f
        cmp     $0x0D, %al
        jne     2b
3:      movb    $0, -1(%si)
create:
        mov     $0x3C, %ah              // create the file
        xor     %cx, %cx
        int     $0x21
        jc      failed
        mov     %ax, %bx
        push    %ds
        mov     $0xB800, %ax
        mov     %ax, %ds
        xor     %dx, %dx
        mov     $80 * 25 * 2, %cx
        mov     $0x40, %ah              // write the screen to it
        int     $0x21
        pop     %ds
        jc      failed
        mov     $0x3E, %ah              // close it
        int     $0x21
        mov     $0x08, %ah              // wait for a key, without echo
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21
failed:
        mov     $0x4C01, %ax
        int     $0x21

name:   .asciz  "SCREEN.BIN"
