// SPDX-License-Identifier: MIT
// The instruction forms CPUTEST.COM runs, in the order it prints them. Each
// is a record (forms.h) and a stub: the instruction, and the moves that
// bring an operand in memory to a register and back. By convention EAX is
// the destination, EBX the source, ECX the count, EDX:EAX the double-size
// operand, and the memory operand is at cputest_mem + 48.
#include "forms.h"

#define M cputest_mem + 48
#define HOST NOTE_HOST
#define ALL 0xFF
#define NONE 0

        .code16

// The defined-flags column is the mask table: it names only the flags the
// processor's documentation defines after the form (one the form leaves
// alone is defined: it keeps its value), and the driver's rules narrow it
// where that depends on the operands (defined_flags in cputest.cpp). Every
// other flag is masked out of the line, for the comparison is of documented
// behaviour, not of what each machine happens to leave in an undefined flag.
//
// form name, size, operand set, flags on entry, rule, reads, writes,
//      defined flags, count, notes[, immediate]; instructions; ...
// The instructions follow the macro on its line: the assembler ends a
// statement at each ';' before it expands a macro. Each form ends the stub
// before it with a RET, and so does the end of the table.
        .macro  form name, size, vals, fin, rule, reads, writes, defined, count, notes, imm=0
        ret
        .pushsection .rodata.cputest_names, "a"
.Lname\@:
        .asciz  "\name"
        .popsection
        .pushsection .rodata.cputest_forms, "a"
        .long   .Lname\@, .Lstub\@
        .byte   \size, \vals, \fin, \rule
        .word   \reads, \writes, \defined, \count
        .long   \notes, \imm
        .popsection
.Lstub\@:
        .endm

        .section .rodata.cputest_forms, "a"
        .balign 4
        .globl  cputest_forms
cputest_forms:
        .text

// --- ADD ADC SUB SBB CMP AND OR XOR TEST --------------------------------
// Register forms on pairs of edge values; then each with an immediate
// (accumulator, sign-extended byte, full size), a memory destination and,
// for words, a memory source, on a few values.
        .macro  alu op, vals, fin, writes, defined
        form    \op\()8, 8, \vals, \fin, RULE_NONE, R_EAX|R_EBX, \writes, \defined, 0, HOST; \op %bl, %al
        form    \op\()16, 16, \vals, \fin, RULE_NONE, R_EAX|R_EBX, \writes, \defined, 0, HOST; \op %bx, %ax
        form    \op\()32, 32, \vals, \fin, RULE_NONE, R_EAX|R_EBX, \writes, \defined, 0, HOST; \op %ebx, %eax
        form    \op\()8_al_i80, 8, V_FEW, \fin, RULE_NONE, R_EAX, \writes, \defined, 0, HOST; \op $0x80, %al
        form    \op\()16_ax_ib_FFFF, 16, V_FEW, \fin, RULE_NONE, R_EAX, \writes, \defined, 0, HOST; \op $-1, %ax
        form    \op\()32_eax_i80000000, 32, V_FEW, \fin, RULE_NONE, R_EAX, \writes, \defined, 0, HOST; \op $0x80000000, %eax
        form    \op\()8_m_i7F, 8, V_FEW, \fin, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; mov %al, M; \op\()b $0x7F, M; mov M, %al
        form    \op\()16_m_i8001, 16, V_FEW, \fin, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; mov %ax, M; \op\()w $0x8001, M; mov M, %ax
        form    \op\()32_m_ib_FFFFFF80, 32, V_FEW, \fin, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; mov %eax, M; \op\()l $-128, M; mov M, %eax
        form    \op\()8_m_r, 8, V_FEW, \fin, RULE_NONE, R_EAX|R_EBX, R_EAX, \defined, 0, HOST; mov %al, M; \op %bl, M; mov M, %al
        form    \op\()16_m_r, 16, V_FEW, \fin, RULE_NONE, R_EAX|R_EBX, R_EAX, \defined, 0, HOST; mov %ax, M; \op %bx, M; mov M, %ax
        form    \op\()32_m_r, 32, V_FEW, \fin, RULE_NONE, R_EAX|R_EBX, R_EAX, \defined, 0, HOST; mov %eax, M; \op %ebx, M; mov M, %eax
        .endm
        .macro  alu_source op, fin, writes, defined
        form    \op\()16_r_m, 16, V_FEW, \fin, RULE_NONE, R_EAX|R_EBX, \writes, \defined, 0, HOST; mov %bx, M; \op M, %ax
        .endm

        alu     add, V_TWO, FIN_ANY, R_EAX, F_STATUS
        alu     adc, V_TWO, FIN_CF, R_EAX, F_STATUS
        alu     sub, V_TWO, FIN_ANY, R_EAX, F_STATUS
        alu     sbb, V_TWO, FIN_CF, R_EAX, F_STATUS
        alu     cmp, V_TWO, FIN_ANY, NONE, F_STATUS
        // AF is undefined after the logical operations.
        alu     and, V_LOGIC, FIN_ANY, R_EAX, F_LOGIC
        alu     or, V_LOGIC, FIN_ANY, R_EAX, F_LOGIC
        alu     xor, V_LOGIC, FIN_ANY, R_EAX, F_LOGIC
        // TEST has no form with the register as its destination
        form    test8, 8, V_LOGIC, FIN_ANY, RULE_NONE, R_EAX|R_EBX, NONE, F_LOGIC, 0, HOST; test %bl, %al
        form    test16, 16, V_LOGIC, FIN_ANY, RULE_NONE, R_EAX|R_EBX, NONE, F_LOGIC, 0, HOST; test %bx, %ax
        form    test32, 32, V_LOGIC, FIN_ANY, RULE_NONE, R_EAX|R_EBX, NONE, F_LOGIC, 0, HOST; test %ebx, %eax
        form    test8_al_i80, 8, V_FEW, FIN_ANY, RULE_NONE, R_EAX, NONE, F_LOGIC, 0, HOST; test $0x80, %al
        form    test16_ax_i8001, 16, V_FEW, FIN_ANY, RULE_NONE, R_EAX, NONE, F_LOGIC, 0, HOST; test $0x8001, %ax
        form    test32_ebx_i80000000, 32, V_FEW, FIN_ANY, RULE_NONE, R_EBX, NONE, F_LOGIC, 0, HOST; test $0x80000000, %ebx
        form    test8_m_i7F, 8, V_FEW, FIN_ANY, RULE_NONE, R_EAX, NONE, F_LOGIC, 0, HOST; mov %al, M; testb $0x7F, M
        form    test32_m_r, 32, V_FEW, FIN_ANY, RULE_NONE, R_EAX|R_EBX, NONE, F_LOGIC, 0, HOST; mov %eax, M; test %ebx, M

        alu_source add, FIN_ANY, R_EAX, F_STATUS
        alu_source adc, FIN_CF, R_EAX, F_STATUS
        alu_source sub, FIN_ANY, R_EAX, F_STATUS
        alu_source sbb, FIN_CF, R_EAX, F_STATUS
        alu_source cmp, FIN_ANY, NONE, F_STATUS
        alu_source and, FIN_ANY, R_EAX, F_LOGIC
        alu_source or, FIN_ANY, R_EAX, F_LOGIC
        alu_source xor, FIN_ANY, R_EAX, F_LOGIC

// --- NEG NOT INC DEC -----------------------------------------------------
// INC and DEC keep CF, NOT keeps every flag: those are defined too. The
// word and doubleword INC and DEC of a register are the one-byte forms.
        .macro  unary op, defined
        form    \op\()8, 8, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; \op %al
        form    \op\()16, 16, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; \op %ax
        form    \op\()32, 32, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; \op %eax
        form    \op\()8_m, 8, V_FEW, FIN_ANY, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; mov %al, M; \op\()b M; mov M, %al
        form    \op\()16_m, 16, V_FEW, FIN_ANY, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; mov %ax, M; \op\()w M; mov M, %ax
        form    \op\()32_m, 32, V_FEW, FIN_ANY, RULE_NONE, R_EAX, R_EAX, \defined, 0, HOST; mov %eax, M; \op\()l M; mov M, %eax
        .endm
        unary   neg, F_STATUS
        unary   not, F_STATUS
        unary   inc, F_STATUS
        unary   dec, F_STATUS

// --- ROL ROR RCL RCR SHL SHR SAR -----------------------------------------
// By 1, by CL and by an immediate. The rules drop OF beyond a count of 1,
// AF after a shift, and CF of SHL and SHR from the operand's size on.
        .macro  shift_by op, rule, fin, notes, count
        form    \op\()8_i\count, 8, V_IMM, \fin, \rule, R_EAX, R_EAX, F_STATUS, \count, \notes; \op $\count, %al
        form    \op\()16_i\count, 16, V_IMM, \fin, \rule, R_EAX, R_EAX, F_STATUS, \count, \notes; \op $\count, %ax
        form    \op\()32_i\count, 32, V_IMM, \fin, \rule, R_EAX, R_EAX, F_STATUS, \count, \notes; \op $\count, %eax
        .endm
        .macro  shift op, rule, fin, notes
        form    \op\()8_1, 8, V_ONE, \fin, \rule, R_EAX, R_EAX, F_STATUS, 1, \notes; \op %al
        form    \op\()16_1, 16, V_ONE, \fin, \rule, R_EAX, R_EAX, F_STATUS, 1, \notes; \op %ax
        form    \op\()32_1, 32, V_ONE, \fin, \rule, R_EAX, R_EAX, F_STATUS, 1, \notes; \op %eax
        form    \op\()8_cl, 8, V_COUNT, \fin, \rule, R_EAX|R_ECX, R_EAX, F_STATUS, 0, \notes; \op %cl, %al
        form    \op\()16_cl, 16, V_COUNT, \fin, \rule, R_EAX|R_ECX, R_EAX, F_STATUS, 0, \notes; \op %cl, %ax
        form    \op\()32_cl, 32, V_COUNT, \fin, \rule, R_EAX|R_ECX, R_EAX, F_STATUS, 0, \notes; \op %cl, %eax
        shift_by \op, \rule, \fin, \notes, 0
        shift_by \op, \rule, \fin, \notes, 3
        shift_by \op, \rule, \fin, \notes, 16
        shift_by \op, \rule, \fin, \notes, 31
        .endm
        shift   rol, RULE_ROTATE, FIN_ANY, HOST
        shift   ror, RULE_ROTATE, FIN_ANY, HOST
        shift   rcl, RULE_ROTATE, FIN_CF, HOST
        shift   rcr, RULE_ROTATE, FIN_CF, HOST
        shift   shl, RULE_SHIFT, FIN_ANY, HOST|NOTE_SHR
        shift   shr, RULE_SHIFT, FIN_ANY, HOST|NOTE_SHR
        shift   sar, RULE_SHIFT, FIN_ANY, HOST

// --- SHLD SHRD: EAX the destination, EBX the bits shifted in --------------
        .macro  double_by op, count
        form    \op\()16_i\count, 16, V_IMM, FIN_ANY, RULE_DOUBLE, R_EAX|R_EBX, R_EAX, F_STATUS, \count, HOST; \op $\count, %bx, %ax
        form    \op\()32_i\count, 32, V_IMM, FIN_ANY, RULE_DOUBLE, R_EAX|R_EBX, R_EAX, F_STATUS, \count, HOST; \op $\count, %ebx, %eax
        .endm
        .macro  double op
        form    \op\()16_cl, 16, V_COUNT, FIN_ANY, RULE_DOUBLE, R_EAX|R_EBX|R_ECX, R_EAX, F_STATUS, 0, HOST; \op %cl, %bx, %ax
        form    \op\()32_cl, 32, V_COUNT, FIN_ANY, RULE_DOUBLE, R_EAX|R_EBX|R_ECX, R_EAX, F_STATUS, 0, HOST; \op %cl, %ebx, %eax
        form    \op\()16_m_cl, 16, V_FEW, FIN_ANY, RULE_DOUBLE, R_EAX|R_EBX|R_ECX, R_EAX, F_STATUS, 0, HOST; mov %ax, M; \op %cl, %bx, M; mov M, %ax
        double_by \op, 1
        double_by \op, 4
        double_by \op, 16
        double_by \op, 31
        .endm
        double  shld
        double  shrd

// --- MUL IMUL ------------------------------------------------------------
// Only CF and OF are defined after a multiplication.
        .macro  multiply op
        form    \op\()8, 8, V_TWO, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX, F_CF|F_OF, 0, HOST; \op %bl
        form    \op\()16, 16, V_TWO, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX|R_EDX, F_CF|F_OF, 0, HOST; \op %bx
        form    \op\()32, 32, V_TWO, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX|R_EDX, F_CF|F_OF, 0, HOST; \op %ebx
        form    \op\()16_m, 16, V_FEW, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX|R_EDX, F_CF|F_OF, 0, HOST; mov %bx, M; \op\()w M
        .endm
        multiply mul
        multiply imul
        form    imul16_r_r, 16, V_TWO, FIN_ANY, RULE_PRODUCT, R_EAX|R_EBX, R_EAX, F_CF|F_OF, 0, HOST; imul %bx, %ax
        form    imul32_r_r, 32, V_TWO, FIN_ANY, RULE_PRODUCT, R_EAX|R_EBX, R_EAX, F_CF|F_OF, 0, HOST; imul %ebx, %eax
        form    imul32_r_m, 32, V_FEW, FIN_ANY, RULE_PRODUCT, R_EAX|R_EBX, R_EAX, F_CF|F_OF, 0, HOST; mov %ebx, M; imul M, %eax
        .macro  imul3 name, size, imm, source, dest
        form    imul\size\()_i\name, \size, V_SOURCE, FIN_ANY, RULE_PRODUCT, R_EBX, R_EAX, F_CF|F_OF, 0, HOST, \imm; imul $\imm, \source, \dest
        .endm
        imul3   FFFF, 16, -1, %bx, %ax
        imul3   7F, 16, 0x7F, %bx, %ax
        imul3   7FFF, 16, 0x7FFF, %bx, %ax
        imul3   8000, 16, -0x8000, %bx, %ax
        imul3   FFFFFFFF, 32, -1, %ebx, %eax
        imul3   FFFFFF80, 32, -0x80, %ebx, %eax
        imul3   7FFFFFFF, 32, 0x7FFFFFFF, %ebx, %eax
        imul3   80000000, 32, -0x80000000, %ebx, %eax

// --- DIV IDIV: every flag is undefined; a divide error is a result ------
        .macro  divide op
        form    \op\()8, 8, V_DIVIDE, FIN_ANY, RULE_DIVIDE, R_EAX|R_EBX, R_EAX, NONE, 0, NONE; \op %bl
        form    \op\()16, 16, V_DIVIDE, FIN_ANY, RULE_DIVIDE, R_EAX|R_EDX|R_EBX, R_EAX|R_EDX, NONE, 0, NONE; \op %bx
        form    \op\()32, 32, V_DIVIDE, FIN_ANY, RULE_DIVIDE, R_EAX|R_EDX|R_EBX, R_EAX|R_EDX, NONE, 0, NONE; \op %ebx
        .endm
        divide  div
        divide  idiv
        form    div16_m, 16, V_DIVIDE, FIN_ANY, RULE_DIVIDE, R_EAX|R_EDX|R_EBX, R_EAX|R_EDX, NONE, 0, NONE; mov %bx, M; divw M

// --- BT BTS BTR BTC: only CF is defined -----------------------------------
        .macro  bit op, writes, mem
        form    \op\()16, 16, V_BITS, FIN_ANY, RULE_NONE, R_EAX|R_EBX, \writes, F_CF, 0, HOST; \op %bx, %ax
        form    \op\()32, 32, V_BITS, FIN_ANY, RULE_NONE, R_EAX|R_EBX, \writes, F_CF, 0, HOST; \op %ebx, %eax
        form    \op\()16_i15, 16, V_FEW, FIN_ANY, RULE_NONE, R_EAX, \writes, F_CF, 0, HOST; \op $15, %ax
        form    \op\()16_i17, 16, V_FEW, FIN_ANY, RULE_NONE, R_EAX, \writes, F_CF, 0, HOST; \op $17, %ax
        form    \op\()32_i31, 32, V_FEW, FIN_ANY, RULE_NONE, R_EAX, \writes, F_CF, 0, HOST; \op $31, %eax
        form    \op\()32_i33, 32, V_FEW, FIN_ANY, RULE_NONE, R_EAX, \writes, F_CF, 0, HOST; \op $33, %eax
        // In memory a register's bit offset reaches beyond the operand; an
        // immediate one does not.
        form    \op\()16_m, 16, V_BITS, FIN_ANY, RULE_NONE, R_EBX, \mem, F_CF, 0, HOST; \op %bx, M
        form    \op\()32_m, 32, V_BITS, FIN_ANY, RULE_NONE, R_EBX, \mem, F_CF, 0, HOST; \op %ebx, M
        form    \op\()16_m_i17, 16, V_FEW, FIN_ANY, RULE_NONE, NONE, \mem, F_CF, 0, HOST; \op\()w $17, M
        form    \op\()32_m_i39, 32, V_FEW, FIN_ANY, RULE_NONE, NONE, \mem, F_CF, 0, HOST; \op\()l $39, M
        .endm
        bit     bt, NONE, NONE
        bit     bts, R_EAX, R_MEM
        bit     btr, R_EAX, R_MEM
        bit     btc, R_EAX, R_MEM

// --- BSF BSR: ZF; with a zero source the destination is undefined --------
        form    bsf16, 16, V_SOURCE, FIN_ANY, RULE_SCAN, R_EBX, R_EAX, F_ZF, 0, HOST; bsf %bx, %ax
        form    bsf32, 32, V_SOURCE, FIN_ANY, RULE_SCAN, R_EBX, R_EAX, F_ZF, 0, HOST; bsf %ebx, %eax
        form    bsr16, 16, V_SOURCE, FIN_ANY, RULE_SCAN, R_EBX, R_EAX, F_ZF, 0, HOST; bsr %bx, %ax
        form    bsr32, 32, V_SOURCE, FIN_ANY, RULE_SCAN, R_EBX, R_EAX, F_ZF, 0, HOST; bsr %ebx, %eax
        form    bsf32_m, 32, V_SOURCE, FIN_ANY, RULE_SCAN, R_EBX, R_EAX, F_ZF, 0, HOST; mov %ebx, M; bsf M, %eax

// --- SETcc, Jcc short and near: one line a condition, a bit for each of
// the 32 combinations of CF PF ZF SF OF on entry ---------------------------
        .macro  condition cc
        form    set\cc, 8, V_CONDITION, FIN_ANY, RULE_NONE, NONE, R_EAX, F_STATUS, 0, HOST; set\cc %al
        form    j\cc\()_short, 8, V_CONDITION, FIN_ANY, RULE_NONE, NONE, R_EAX, F_STATUS, 0, HOST; movb $0, %al; j\cc 1f; ret; 1: movb $1, %al
        form    j\cc\()_near, 8, V_CONDITION, FIN_ANY, RULE_NONE, NONE, R_EAX, F_STATUS, 0, HOST; movb $0, %al; j\cc 1f; ret; .fill 128, 1, 0x90; 1: movb $1, %al
        .endm
        .irp    cc, o, no, b, ae, e, ne, be, a, s, ns, p, np, l, ge, le, g
        condition \cc
        .endr

// --- MOVZX MOVSX CBW CWD CWDE CDQ: no flag changes -----------------------
        form    movzx16_8, 8, V_SOURCE, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; movzbw %bl, %ax
        form    movzx32_8, 8, V_SOURCE, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; movzbl %bl, %eax
        form    movzx32_16, 16, V_SOURCE, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; movzwl %bx, %eax
        form    movsx16_8, 8, V_SOURCE, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; movsbw %bl, %ax
        form    movsx32_8, 8, V_SOURCE, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; movsbl %bl, %eax
        form    movsx32_16, 16, V_SOURCE, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; movswl %bx, %eax
        form    movsx32_8_m, 8, V_FEW, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; mov %bl, M; movsbl M, %eax
        form    movzx16_8_m, 8, V_FEW, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, HOST; mov %bl, M; movzbw M, %ax
        form    cbw, 8, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, F_STATUS, 0, HOST; cbtw
        form    cwd, 16, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EDX, F_STATUS, 0, HOST; cwtd
        form    cwde, 16, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, F_STATUS, 0, HOST; cwtl
        form    cdq, 32, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EDX, F_STATUS, 0, HOST; cltd

// --- DAA DAS AAA AAS AAM AAD ---------------------------------------------
// OF is undefined after DAA and DAS; after AAA and AAS all but AF and CF;
// after AAM and AAD all but SF ZF PF. AAM 0 is a divide error.
        form    daa, 8, V_DECIMAL, FIN_AFCF, RULE_NONE, R_EAX, R_EAX, F_CF|F_PF|F_AF|F_ZF|F_SF, 0, HOST; daa
        form    das, 8, V_DECIMAL, FIN_AFCF, RULE_NONE, R_EAX, R_EAX, F_CF|F_PF|F_AF|F_ZF|F_SF, 0, HOST; das
        form    aaa, 8, V_DECIMAL, FIN_AF, RULE_NONE, R_EAX, R_EAX, F_AF|F_CF, 0, HOST; aaa
        form    aas, 8, V_DECIMAL, FIN_AF, RULE_NONE, R_EAX, R_EAX, F_AF|F_CF, 0, HOST; aas
        form    aam, 8, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, F_SF|F_ZF|F_PF, 0, HOST; aam
        form    aam_7, 8, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, F_SF|F_ZF|F_PF, 0, HOST; .byte 0xD4, 7
        form    aam_0, 8, V_FEW, FIN_ANY, RULE_DIVIDE, R_EAX, R_EAX, NONE, 0, NONE; .byte 0xD4, 0
        form    aad, 8, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, F_SF|F_ZF|F_PF, 0, HOST; aad
        form    aad_7, 8, V_ONE, FIN_ANY, RULE_NONE, R_EAX, R_EAX, F_SF|F_ZF|F_PF, 0, HOST; .byte 0xD5, 7

// --- XCHG ----------------------------------------------------------------
        form    xchg8, 8, V_RANDOM, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX|R_EBX, F_STATUS, 0, HOST; xchg %bl, %al
        form    xchg16_ax, 16, V_RANDOM, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX|R_EBX, F_STATUS, 0, HOST; xchg %bx, %ax
        form    xchg16, 16, V_RANDOM, FIN_ANY, RULE_NONE, R_ECX|R_EDX, R_ECX|R_EDX, F_STATUS, 0, HOST; xchg %cx, %dx
        form    xchg32_eax, 32, V_RANDOM, FIN_ANY, RULE_NONE, R_EAX|R_EDI, R_EAX|R_EDI, F_STATUS, 0, HOST; xchg %edi, %eax
        form    xchg8_m, 8, V_RANDOM, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX|R_EBX, F_STATUS, 0, HOST; mov %bl, M; xchg %al, M; mov M, %bl

// --- LEA with 16- and 32-bit addresses -----------------------------------
        .macro  lea16 name, address:vararg
        form    lea16_\name, 16, V_ADDRESS, FIN_ANY, RULE_NONE, R_EBX|R_EBP|R_ESI|R_EDI, R_EAX, F_STATUS, 0, HOST; lea \address, %ax
        .endm
        lea16   bx_si, (%bx,%si)
        lea16   bx_di_d8, -1(%bx,%di)
        lea16   bp_si_d8, 0x7F(%bp,%si)
        lea16   bp_di_d16, 0x8000(%bp,%di)
        lea16   si_d16, 0x1234(%si)
        lea16   di, (%di)
        lea16   bp_d8, -0x80(%bp)
        lea16   bx_d16, 0xFFFF(%bx)
        lea16   d16, 0xABCD
        form    lea32_bx_si, 32, V_ADDRESS, FIN_ANY, RULE_NONE, R_EBX|R_ESI, R_EAX, F_STATUS, 0, HOST; leal 2(%bx,%si), %eax
        .macro  lea32 name, address:vararg
        form    lea32_\name, 32, V_ADDRESS, FIN_ANY, RULE_NONE, R_EBX|R_EBP|R_ESI|R_EDI, R_EAX, F_STATUS, 0, HOST; leal \address, %eax
        .endm
        lea32   ebx, (%ebx)
        lea32   ebx_esi_1, (%ebx,%esi,1)
        lea32   ebx_esi_2_d8, 0x7F(%ebx,%esi,2)
        lea32   ebp_edi_4_d32, 0x12345678(%ebp,%edi,4)
        lea32   esi_8_d32, -0x10000(,%esi,8)
        lea32   ebp_d8, -1(%ebp)
        form    lea32_d32, 32, V_ADDRESS, FIN_ANY, RULE_NONE, NONE, R_EAX, F_STATUS, 0, HOST; addr32 leal 0x87654321, %eax
        lea32   edi_ebx_8, (%edi,%ebx,8)
        form    lea32_esp, 32, V_ADDRESS, FIN_ANY, RULE_NONE, NONE, R_EAX, NONE, 0, HOST; leal 4(%esp), %eax; subl %esp, %eax
        form    lea16_32, 16, V_ADDRESS, FIN_ANY, RULE_NONE, R_EBX|R_ESI, R_EAX, F_STATUS, 0, HOST; leaw 0x10(%ebx,%esi,4), %ax

// --- String instructions: ESI into the area at +4, EDI into the area at
// +36 (from the top down with DF set), ECX a small count ------------------
        .macro  string name, width, reads, writes, defined, notes, body:vararg
        form    \name\()_a16, 16, V_STRING, FIN_DF, RULE_NONE, \reads, \writes, \defined, \width, NONE; \body
        form    \name\()_a32, 32, V_STRING, FIN_DF, RULE_NONE, \reads, \writes, \defined, \width, \notes; addr32 \body
        .endm
        .macro  strings suffix, width
        string  movs\suffix, \width, R_ESI|R_EDI, R_ESI|R_EDI|R_MEM, F_STATUS, HOST, movs\suffix
        string  rep_movs\suffix, \width, R_ESI|R_EDI|R_ECX, R_ESI|R_EDI|R_ECX|R_MEM, F_STATUS, HOST, rep movs\suffix
        string  cmps\suffix, \width, R_ESI|R_EDI, R_ESI|R_EDI, F_STATUS, HOST, cmps\suffix
        string  repe_cmps\suffix, \width, R_ESI|R_EDI|R_ECX, R_ESI|R_EDI|R_ECX, F_STATUS, HOST, repe cmps\suffix
        string  repne_cmps\suffix, \width, R_ESI|R_EDI|R_ECX, R_ESI|R_EDI|R_ECX, F_STATUS, HOST, repne cmps\suffix
        string  scas\suffix, \width, R_EAX|R_EDI, R_EDI, F_STATUS, HOST, scas\suffix
        string  repe_scas\suffix, \width, R_EAX|R_EDI|R_ECX, R_EDI|R_ECX, F_STATUS, HOST, repe scas\suffix
        string  repne_scas\suffix, \width, R_EAX|R_EDI|R_ECX, R_EDI|R_ECX, F_STATUS, HOST, repne scas\suffix
        string  lods\suffix, \width, R_ESI, R_EAX|R_ESI, F_STATUS, HOST, lods\suffix
        string  rep_lods\suffix, \width, R_ESI|R_ECX, R_EAX|R_ESI|R_ECX, F_STATUS, HOST, rep lods\suffix
        string  stos\suffix, \width, R_EAX|R_EDI, R_EDI|R_MEM, F_STATUS, HOST, stos\suffix
        string  rep_stos\suffix, \width, R_EAX|R_EDI|R_ECX, R_EDI|R_ECX|R_MEM, F_STATUS, HOST, rep stos\suffix
        .endm
        strings b, 1
        strings w, 2
        strings l, 4

// --- PUSHA POPA PUSHAD POPAD: the pushed registers to the memory area, and
// the registers popped from it ---------------------------------------------
        form    pusha, 16, V_RANDOM, FIN_ANY, RULE_PUSHA, ALL & ~R_ESP, R_MEM, F_STATUS, 2, HOST; movl %esp, cputest_sp; pushaw; popw cputest_mem+0; popw cputest_mem+2; popw cputest_mem+4; popw cputest_mem+6; popw cputest_mem+8; popw cputest_mem+10; popw cputest_mem+12; popw cputest_mem+14
        form    pushad, 32, V_RANDOM, FIN_ANY, RULE_PUSHA, ALL & ~R_ESP, R_MEM, F_STATUS, 4, HOST; movl %esp, cputest_sp; pushal; popl cputest_mem+0; popl cputest_mem+4; popl cputest_mem+8; popl cputest_mem+12; popl cputest_mem+16; popl cputest_mem+20; popl cputest_mem+24; popl cputest_mem+28
        form    popa, 16, V_RANDOM, FIN_ANY, RULE_NONE, NONE, ALL & ~R_ESP, F_STATUS, 0, HOST; pushw cputest_mem+14; pushw cputest_mem+12; pushw cputest_mem+10; pushw cputest_mem+8; pushw cputest_mem+6; pushw cputest_mem+4; pushw cputest_mem+2; pushw cputest_mem+0; popaw
        form    popad, 32, V_RANDOM, FIN_ANY, RULE_NONE, NONE, ALL & ~R_ESP, F_STATUS, 0, HOST; pushl cputest_mem+28; pushl cputest_mem+24; pushl cputest_mem+20; pushl cputest_mem+16; pushl cputest_mem+12; pushl cputest_mem+8; pushl cputest_mem+4; pushl cputest_mem+0; popal

// --- ENTER LEAVE: EBP points into the memory area, where a nested ENTER
// finds the outer frame pointers. The words it pushes go to the area's
// start, SP after it to cputest_sp + 4 ---------------------------------------
        .macro  enter_word size, level
        form    enter16_\size\()_\level, 16, V_FRAME, FIN_ANY, RULE_FRAME, R_EBP, R_EBP|R_MEM, F_STATUS, \level, NONE; movl %esp, cputest_sp; enterw $\size, $\level; movl %esp, cputest_sp+4; leal \size(%esp), %esp; frame_pops w, 2, \level
        .endm
        .macro  enter_dword size, level
        form    enter32_\size\()_\level, 32, V_FRAME, FIN_ANY, RULE_FRAME, R_EBP, R_EBP|R_MEM, F_STATUS, \level, NONE; movl %esp, cputest_sp; enterl $\size, $\level; movl %esp, cputest_sp+4; leal \size(%esp), %esp; frame_pops l, 4, \level
        .endm
        // The pushed words, the last pushed first: the frame pointer ENTER
        // made (for a level above 0), the copied ones, the old BP.
        .macro  frame_pops suffix, width, level
        .if     \level
        pop\suffix cputest_mem
        .set    .Lcopied, 1
        .rept   \level - 1
        pop\suffix cputest_mem + \width * .Lcopied
        .set    .Lcopied, .Lcopied + 1
        .endr
        pop\suffix cputest_mem + \width * \level
        .else
        pop\suffix cputest_mem
        .endif
        .endm
        enter_word 0, 0
        enter_word 6, 0
        enter_word 4, 1
        enter_word 2, 2
        enter_word 8, 3
        enter_dword 8, 0
        enter_dword 4, 1
        enter_dword 0, 3
        form    enter16_leave, 16, V_FRAME, FIN_ANY, RULE_NONE, R_EBP, R_EBP, F_STATUS, 0, NONE; enterw $10, $2; leavew
        form    enter32_leave, 32, V_FRAME, FIN_ANY, RULE_NONE, R_EBP, R_EBP, F_STATUS, 0, NONE; enterl $10, $2; leavel
        form    leave16, 16, V_FRAME, FIN_ANY, RULE_NONE, R_EBP, R_EBP, F_STATUS, 0, NONE; pushw $0x1234; movw %sp, %bp; leal -8(%esp), %esp; leavew
        form    leave32, 32, V_FRAME, FIN_ANY, RULE_NONE, R_EBP, R_EBP, F_STATUS, 0, NONE; pushl $0x12345678; movl %esp, %ebp; leal -8(%esp), %esp; leavel

// --- PUSHF POPF PUSHFD POPFD: what each bit of a popped value becomes -----
        form    popf_pushf, 16, V_FLAGS, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, NONE; pushw %bx; popfw; pushfw; popw %ax
        form    popfd_pushfd, 32, V_FLAGS, FIN_ANY, RULE_NONE, R_EBX, R_EAX, F_STATUS, 0, NONE; pushl %ebx; popfl; pushfl; popl %eax
        form    pushf, 16, V_RANDOM, FIN_ANY, RULE_NONE, NONE, R_EAX, F_STATUS, 0, NONE; pushfw; popw %ax

// --- LAHF SAHF CMC CLC STC -----------------------------------------------
        form    lahf, 8, V_RANDOM, FIN_ANY, RULE_NONE, NONE, R_EAX, F_STATUS, 0, HOST; lahf
        form    sahf, 8, V_RANDOM, FIN_ANY, RULE_NONE, R_EAX, NONE, F_STATUS, 0, HOST; sahf
        form    cmc, 8, V_FEW, FIN_CF, RULE_NONE, NONE, NONE, F_STATUS, 0, HOST; cmc
        form    clc, 8, V_FEW, FIN_CF, RULE_NONE, NONE, NONE, F_STATUS, 0, HOST; clc
        form    stc, 8, V_FEW, FIN_CF, RULE_NONE, NONE, NONE, F_STATUS, 0, HOST; stc

// --- XLAT: EBX points at the memory area ---------------------------------
        form    xlat_a16, 16, V_TABLE, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX, F_STATUS, 0, NONE; xlat
        form    xlat_a32, 32, V_TABLE, FIN_ANY, RULE_NONE, R_EAX|R_EBX, R_EAX, F_STATUS, 0, HOST; addr32 xlat

// --- LOOP LOOPE LOOPNE JCXZ JECXZ: EDI counts the rounds; LOOPE and
// LOOPNE test EDI against the mask in EBX ---------------------------------
        form    loop_cx, 16, V_LOOP, FIN_ANY, RULE_NONE, R_ECX|R_EDI, R_ECX|R_EDI, F_STATUS, 0, NONE; 1: inc %edi; loop 1b
        form    loope_cx, 16, V_LOOP, FIN_ANY, RULE_NONE, R_ECX|R_EBX|R_EDI, R_ECX|R_EDI, F_STATUS, 0, NONE; 1: inc %edi; test %edi, %ebx; loope 1b
        form    loopne_cx, 16, V_LOOP, FIN_ANY, RULE_NONE, R_ECX|R_EBX|R_EDI, R_ECX|R_EDI, F_STATUS, 0, NONE; 1: inc %edi; test %edi, %ebx; loopne 1b
        form    loop_ecx, 32, V_LOOP, FIN_ANY, RULE_NONE, R_ECX|R_EDI, R_ECX|R_EDI, F_STATUS, 0, HOST; 1: inc %edi; addr32 loop 1b
        form    loope_ecx, 32, V_LOOP, FIN_ANY, RULE_NONE, R_ECX|R_EBX|R_EDI, R_ECX|R_EDI, F_STATUS, 0, HOST; 1: inc %edi; test %edi, %ebx; addr32 loope 1b
        form    loopne_ecx, 32, V_LOOP, FIN_ANY, RULE_NONE, R_ECX|R_EBX|R_EDI, R_ECX|R_EDI, F_STATUS, 0, HOST; 1: inc %edi; test %edi, %ebx; addr32 loopne 1b
        form    jcxz, 16, V_LOOP, FIN_ANY, RULE_NONE, R_ECX, R_EAX, F_STATUS, 0, NONE; movb $0, %al; jcxz 1f; ret; 1: movb $1, %al
        form    jecxz, 32, V_LOOP, FIN_ANY, RULE_NONE, R_ECX, R_EAX, F_STATUS, 0, HOST; movb $0, %al; jecxz 1f; ret; 1: movb $1, %al

        ret
        .section .rodata.cputest_forms, "a"
        .globl  cputest_forms_end
cputest_forms_end:
