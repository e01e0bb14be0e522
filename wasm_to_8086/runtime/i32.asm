; SPDX-License-Identifier: MIT
; i32 multiply, divide, remainder, shifts and bit counts: the first operand
; in DX:AX, the second in CX:BX (a shift's count in CX), the result in DX:AX.
; They may change BX, CX, SI and DI.

;; piece i32_multiply
; The low 32 bits of DX:AX times CX:BX.
__i32_mul:
	mov si, ax                      ; a low
	mov ax, dx
	mul bx                          ; a high times b low
	xchg ax, cx                     ; CX: that, AX: b high
	mul si                          ; b high times a low
	add cx, ax
	mov ax, si
	mul bx                          ; a low times b low
	add dx, cx
	ret

;; piece i32_divide needs trap
; To the trap, with the return address on top, if CX:BX is zero.
%macro trap_if_divisor_zero 0
	mov si, bx
	or si, cx
	jnz %%nonzero
	jmp __trap_divide
%%nonzero:
%endmacro

%macro negate_dx_ax 0
	neg dx
	neg ax
	sbb dx, 0
%endmacro

; Unsigned: quotient in DX:AX, remainder in CX:BX.
__i32_div_u:
	trap_if_divisor_zero
	jmp __i32_divide_u

__i32_rem_u:
	trap_if_divisor_zero
	call __i32_divide_u
	mov ax, bx
	mov dx, cx
	ret

__i32_div_s:
	trap_if_divisor_zero
	; The one quotient an i32 cannot hold: -2^31 / -1.
	cmp cx, -1
	jne .fits
	cmp bx, -1
	jne .fits
	cmp dx, 8000h
	jne .fits
	test ax, ax
	jnz .fits
	jmp __trap_overflow
.fits:
	mov di, dx
	xor di, cx                      ; the quotient's sign
	call __i32_divide_magnitudes
	test di, di
	jns .done
	negate_dx_ax
.done:
	ret

__i32_rem_s:
	trap_if_divisor_zero
	mov di, dx                      ; the remainder takes the dividend's sign
	call __i32_divide_magnitudes
	mov ax, bx
	mov dx, cx
	test di, di
	jns .done
	negate_dx_ax
.done:
	ret

; Both operands made positive, then divided unsigned.
__i32_divide_magnitudes:
	test dx, dx
	jns .a
	negate_dx_ax
.a:
	test cx, cx
	jns __i32_divide_u
	neg cx
	neg bx
	sbb cx, 0
	; falls through

; DX:AX by CX:BX, not zero: quotient DX:AX, remainder CX:BX. Keeps DI.
__i32_divide_u:
	test cx, cx
	jnz .long
	; A 16-bit divisor: two divisions, high word first.
	mov si, ax
	mov ax, dx
	xor dx, dx
	div bx
	xchg ax, si                     ; SI: the quotient's high word
	div bx
	mov bx, dx
	mov dx, si
	ret
.long:
	; A divisor of 17 bits or more: the quotient fits 16 bits; shift and
	; subtract, one bit a round.
	push di
	push bp
	xor si, si
	xor di, di                      ; DI:SI, the remainder so far
	mov bp, 32
.round:
	shl ax, 1
	rcl dx, 1
	rcl si, 1
	rcl di, 1
	cmp di, cx
	jne .compared
	cmp si, bx
.compared:
	jb .next
	sub si, bx
	sbb di, cx
	inc ax
.next:
	dec bp
	jnz .round
	mov bx, si
	mov cx, di
	pop bp
	pop di
	ret

;; piece i32_shift
; DX:AX shifted or rotated by CX mod 32.
__i32_shl:
	and cx, 31
	cmp cl, 16
	jb .bits
	mov dx, ax
	xor ax, ax
	sub cl, 16
.bits:
	jcxz .done
.round:
	shl ax, 1
	rcl dx, 1
	loop .round
.done:
	ret

__i32_shr_u:
	and cx, 31
	cmp cl, 16
	jb .bits
	mov ax, dx
	xor dx, dx
	sub cl, 16
.bits:
	jcxz .done
.round:
	shr dx, 1
	rcr ax, 1
	loop .round
.done:
	ret

__i32_shr_s:
	and cx, 31
	cmp cl, 16
	jb .bits
	mov ax, dx
	cwd
	sub cl, 16
.bits:
	jcxz .done
.round:
	sar dx, 1
	rcr ax, 1
	loop .round
.done:
	ret

__i32_rotr:
	neg cx
__i32_rotl:
	and cx, 31
	cmp cl, 16
	jb .bits
	xchg ax, dx
	sub cl, 16
.bits:
	jcxz .done
.round:
	shl ax, 1
	rcl dx, 1
	adc ax, 0
	loop .round
.done:
	ret

;; piece i32_bits
; Leading zeros, trailing zeros and set bits of DX:AX.
__i32_clz:
	xor cx, cx
.round:
	test dx, dx
	js .done
	cmp cx, 32
	jae .done
	shl ax, 1
	rcl dx, 1
	inc cx
	jmp .round
.done:
	mov ax, cx
	xor dx, dx
	ret

__i32_ctz:
	xor cx, cx
.round:
	test al, 1
	jnz .done
	cmp cx, 32
	jae .done
	shr dx, 1
	rcr ax, 1
	inc cx
	jmp .round
.done:
	mov ax, cx
	xor dx, dx
	ret

__i32_popcnt:
	xor cx, cx
.round:
	mov bx, ax
	or bx, dx
	jz .done
	shr dx, 1
	rcr ax, 1
	adc cx, 0
	jmp .round
.done:
	mov ax, cx
	xor dx, dx
	ret
