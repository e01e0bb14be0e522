// SAVESCR.COM, a test aid: copies the 80x25 text screen (video memory at
// B800:0000, a character byte and an attribute byte per cell) into
// SCREEN.BIN, so that a test can read back exactly what the screen shows.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        mov     $0x3C, %ah              // create SCREEN.BIN
        xor     %cx, %cx
        mov     $name, %dx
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
        mov     $0x4C00, %ax
        int     $0x21
failed:
        mov     $0x4C01, %ax
        int     $0x21

name:   .asciz  "SCREEN.BIN"
