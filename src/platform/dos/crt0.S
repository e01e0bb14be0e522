// SPDX-License-Identifier: MIT
// Start-up of the .COM program. DOS loads it at CS:0100h with
// CS = DS = ES = SS and the stack at the top of the segment.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        // The compiled code needs an 80386. Bits 12-15 of FLAGS cannot be
        // cleared on an 8086 or 80186, nor set on an 80286 in real mode.
        pushf
        pop     %bx                     // the flags as they were
        mov     %bx, %ax
        and     $0x0FFF, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xF000, %ax
        cmp     $0xF000, %ax
        je      no_386
        mov     %bx, %ax
        or      $0xF000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        push    %bx
        popf
        test    $0xF000, %ax
        jz      no_386

        // DOS leaves the uninitialised data as it finds it.
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb

        // The compiled code addresses the stack through ESP.
        movzwl  %sp, %esp
        calll   _ZN7runtime5startEv

no_386:
        mov     $no_386_message, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C01, %ax
        int     $0x21

no_386_message:
        .ascii  "This program requires an 80386 or later processor.\r\n$"
