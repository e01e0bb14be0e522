// SPDX-License-Identifier: MIT
// Runs one stub of the form table with every register and FLAGS loaded from
// cputest_in, and stores every register and FLAGS after it in cputest_out.
// Each block is EAX ECX EDX EBX ESP EBP ESI EDI FLAGS, four bytes each; ESP
// is not loaded, and cputest_call_sp has its value at the call. Called from
// C++ as void cputest_exec(unsigned stub).
        .code16
        .text
        .globl  cputest_exec
cputest_exec:
        pushal
        pushfl
        mov     40(%esp), %eax
        mov     %eax, stub_address
        mov     %esp, saved_esp
        pushl   cputest_in + 32
        popfl
        mov     cputest_in + 0, %eax
        mov     cputest_in + 4, %ecx
        mov     cputest_in + 8, %edx
        mov     cputest_in + 12, %ebx
        mov     cputest_in + 20, %ebp
        mov     cputest_in + 24, %esi
        mov     cputest_in + 28, %edi
        mov     %esp, cputest_call_sp
        call    *stub_address
        mov     %eax, cputest_out + 0
        mov     %ecx, cputest_out + 4
        mov     %edx, cputest_out + 8
        mov     %ebx, cputest_out + 12
        mov     %esp, cputest_out + 16
        mov     %ebp, cputest_out + 20
        mov     %esi, cputest_out + 24
        mov     %edi, cputest_out + 28
        pushfl
        popl    cputest_out + 32
        mov     saved_esp, %esp
        popfl
        popal
        retl

// Where a stub goes on from a fault: back to cputest_exec, as from its end.
        .globl  cputest_resume
cputest_resume:
        ret

        .bss
        .balign 4
        .globl  cputest_in, cputest_out, cputest_mem, cputest_call_sp, cputest_sp
cputest_in:
        .skip   36
cputest_out:
        .skip   36
cputest_call_sp:
        .skip   4
// For the stack forms: SP where the stub began, and after its instruction.
cputest_sp:
        .skip   8
// The memory the forms read and write; an operand in memory is at +48.
cputest_mem:
        .skip   96
stub_address:
        .skip   4
saved_esp:
        .skip   4
