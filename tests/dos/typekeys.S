// SPDX-License-Identifier: MIT
// TYPEKEYS.COM, a test aid: puts the characters of its command line into
// the BIOS keyboard buffer, as if they had been typed, for the next program
// to read. A '~' stands for Enter; blanks are skipped. The buffer holds 15.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        mov     $0x81, %si              // the command line, after its length byte
next:   lodsb
        cmp     $0x0D, %al
        je      done
        cmp     $' ', %al
        je      next
        cmp     $'~', %al
        jne     1f
        mov     $0x0D, %al
1:      xor     %ch, %ch
        mov     %al, %cl
        mov     $0x05, %ah              // store the key in the keyboard buffer
        int     $0x16
        jmp     next
done:   mov     $0x4C00, %ax
        int     $0x21
