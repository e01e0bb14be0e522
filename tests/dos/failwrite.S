// SPDX-License-Identifier: MIT
// A test aid for the DOS suite: runs BOAM.COM with DOS failing its writes to
// handle 1, and ends with BOAM.COM's exit code. Built in three variants:
//
//   FAILFULL.COM  (-DFAIL_FULL)   a write to handle 1 takes nothing, as on a
//                                 full disk: AX = 0, carry clear
//   FAILERR.COM   (-DFAIL_ERROR)  a write to handle 1 is an error: AX = 5
//                                 (access denied), carry set
//   FAILNONE.COM                  nothing fails: the control
//
// Every other call of interrupt 21h goes on to DOS. Handle 2 is pointed at
// ERR.TXT, as the DOS shell has no way to redirect it.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        mov     $stack_top, %sp

        // Give back all memory beyond this program, so that DOS can load
        // the child. ES holds the program's own segment.
        mov     $stack_top + 15, %bx
        shr     $4, %bx
        mov     $0x4A, %ah
        int     $0x21
        jc      failed

        // Handle 2 becomes ERR.TXT.
        mov     $0x3C, %ah
        xor     %cx, %cx
        mov     $error_file, %dx
        int     $0x21
        jc      failed
        mov     %ax, %bx
        mov     $2, %cx
        mov     $0x46, %ah
        int     $0x21
        jc      failed
        mov     $0x3E, %ah
        int     $0x21

        // Hook interrupt 21h, keeping the vector to hand the calls on.
        mov     $0x3521, %ax
        int     $0x21
        mov     %bx, dos_vector
        mov     %es, dos_vector + 2
        mov     $hook, %dx
        mov     $0x2521, %ax
        int     $0x21

        // Run BOAM.COM with this program's handles and an empty command line.
        mov     %cs, command_line + 2
        mov     %cs, fcb_1 + 2
        mov     %cs, fcb_2 + 2
        push    %cs
        pop     %es
        mov     $parameters, %bx
        mov     $child, %dx
        mov     $0x4B00, %ax
        int     $0x21
        // DOS may leave only CS:IP as they were.
        cli
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %ss
        mov     $stack_top, %sp
        sti
        pushf

        // DOS's own vector back, in every case.
        push    %ds
        lds     dos_vector, %dx
        mov     $0x2521, %ax
        int     $0x21
        pop     %ds
        popf
        jc      failed

        // BOAM.COM's exit code is this program's.
        mov     $0x4D, %ah
        int     $0x21
        mov     $0x4C, %ah
        int     $0x21

failed:
        mov     $0x4C7F, %ax
        int     $0x21

// The hook: AH = 40h with BX = 1 fails; everything else goes to DOS.
hook:
        cmp     $0x40, %ah
        jne     to_dos
        cmp     $1, %bx
        jne     to_dos
#if defined(FAIL_FULL)
        xor     %ax, %ax
        clc
#elif defined(FAIL_ERROR)
        mov     $5, %ax
        stc
#else
        jmp     to_dos
#endif
        // Back with the flags set here, not the caller's that IRET would
        // restore, and with interrupts enabled.
        sti
        lret    $2
to_dos:
        ljmp    *%cs:dos_vector

dos_vector:
        .word   0, 0
parameters:
        .word   0                       // the environment: a copy of this one
command_line:
        .word   empty_line, 0
fcb_1:
        .word   0x5C, 0
fcb_2:
        .word   0x6C, 0
empty_line:
        .byte   0, 0x0D
child:
        .asciz  "BOAM.COM"
error_file:
        .asciz  "ERR.TXT"

        .bss
        .balign 2
        .skip   256
stack_top:
