; SPDX-License-Identifier: MIT
; CPUIS.COM: tells which processor it runs on, as the digit it writes to
; standard output and as its ERRORLEVEL: 0 an 8086, 1 an 80186, 2 an 80286,
; 3 an 80386 or any later one. The tests run it on each model an engine is
; told to be, so that a run "as an 8086" is known to be one.
        cpu     8086
        org     100h

; Bits 12-15 of FLAGS cannot be cleared on the 8086 and the 80186.
        pushf
        pop     ax
        and     ax, 0FFFh
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0F000h
        cmp     ax, 0F000h
        jne     not_86
; The 8086 shifts by the whole count in CL; the 80186 takes it modulo 32,
; so a shift by 32 is none.
        mov     ax, 1
        mov     cl, 32
        shl     ax, cl          ; 0 on the 8086, 1 on the 80186
        jmp     report

; In real mode the 80286 cannot set bits 12-15; the 80386 can set 12-14.
not_86: mov     ax, 0F000h
        push    ax
        popf
        pushf
        pop     ax
        mov     cl, 12
        shr     ax, cl
        neg     ax              ; carry when any of them stayed set
        mov     ax, 2
        adc     ax, 0           ; 2 on the 80286, 3 on the 80386

report: push    ax
        mov     dl, al
        add     dl, '0'
        mov     ah, 02h         ; the digit to standard output
        int     21h
        pop     ax
        mov     ah, 4Ch         ; the end, with AL as ERRORLEVEL
        int     21h
