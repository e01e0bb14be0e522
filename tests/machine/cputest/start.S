// SPDX-License-Identifier: MIT
// CPUTEST.COM's start and its calls of DOS: the .COM entry, writing to
// handle 1, the end with an exit code, and the divide-error vector that
// turns a divide error into a result the driver prints. The C++ side calls
// these with CALLL and the arguments on the stack.
        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        // DOS leaves the uninitialised data as it finds it.
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        // The compiled code addresses the stack through ESP.
        movzwl  %sp, %esp
        calll   cputest_main
        mov     $0x4C, %ah
        int     $0x21

        .text
// The command tail in the program segment prefix: its length, then the
// characters.
        .globl  cputest_tail
        .set    cputest_tail, 0x80

// int cputest_write(const char* bytes, unsigned size): the bytes written
// to handle 1, or -1 if DOS reports an error.
        .globl  cputest_write
cputest_write:
        pushl   %ebx
        mov     8(%esp), %edx
        mov     12(%esp), %ecx
        mov     $1, %bx
        mov     $0x40, %ah
        int     $0x21
        movzwl  %ax, %eax
        jnc     1f
        mov     $-1, %eax
1:      popl    %ebx
        retl

// void cputest_hook_divide(void), cputest_unhook_divide(void): vector 0 to
// divide_error and back to what DOS had there.
        .globl  cputest_hook_divide
cputest_hook_divide:
        pushl   %ebx
        push    %es
        mov     $0x3500, %ax
        int     $0x21
        mov     %bx, dos_divide
        mov     %es, dos_divide + 2
        pop     %es
        mov     $divide_error, %dx
        mov     $0x2500, %ax
        int     $0x21
        popl    %ebx
        retl

        .globl  cputest_unhook_divide
cputest_unhook_divide:
        push    %ds
        lds     dos_divide, %dx
        mov     $0x2500, %ax
        int     $0x21
        pop     %ds
        retl

// A divide error: counted, the address it was raised at noted (an 80386
// raises it at the dividing instruction), and the stub left through
// cputest_resume as if it had ended. Every register is as the fault left it.
divide_error:
        push    %bp
        mov     %sp, %bp
        push    %ax
        mov     2(%bp), %ax
        mov     %ax, %cs:cputest_fault_ip
        incw    %cs:cputest_faults
        movw    $cputest_resume, 2(%bp)
        pop     %ax
        pop     %bp
        iret

        .bss
        .globl  cputest_faults, cputest_fault_ip
        .balign 4
cputest_faults:
        .skip   4
cputest_fault_ip:
        .skip   4
dos_divide:
        .skip   4

// The compiler may call these for a copy or a fill.
        .text
        .globl  memcpy, memset
memcpy:
        pushl   %esi
        pushl   %edi
        mov     12(%esp), %edi
        mov     16(%esp), %esi
        mov     20(%esp), %ecx
        mov     %edi, %eax
        cld
        rep movsb
        popl    %edi
        popl    %esi
        retl

memset:
        pushl   %edi
        mov     8(%esp), %edi
        mov     12(%esp), %eax
        mov     16(%esp), %ecx
        mov     %edi, %edx
        cld
        rep stosb
        mov     %edx, %eax
        popl    %edi
        retl
