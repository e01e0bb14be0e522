; SPDX-License-Identifier: MIT
; i64 operations on slots: the first operand at [SI], which takes the
; result, the second at [DI]. DS is the stack's segment. They may change
; AX, BX, CX, DX, SI and DI.

;; piece i64_compare
; The flags of an unsigned (or signed) comparison of [SI] with [DI], for
; the unsigned conditional jumps.
__i64_compare_u:
	mov ax, [si+6]
	cmp ax, [di+6]
	jne .done
.low:
	mov ax, [si+4]
	cmp ax, [di+4]
	jne .done
	mov ax, [si+2]
	cmp ax, [di+2]
	jne .done
	mov ax, [si]
	cmp ax, [di]
.done:
	ret

__i64_compare_s:
	mov ax, [si+6]
	mov bx, [di+6]
	xor ah, 80h
	xor bh, 80h
	cmp ax, bx
	jne .done
	jmp __i64_compare_u.low
.done:
	ret

;; piece i64_multiply
; The low 64 bits of [SI] times [DI], a word by a word.
__i64_mul:
	push bp
	mov ax, [si]
	mul word [di+6]
	mov bp, ax
	mov ax, [si+2]
	mul word [di+4]
	add bp, ax
	mov ax, [si+4]
	mul word [di+2]
	add bp, ax
	mov ax, [si+6]
	mul word [di]
	add bp, ax                      ; BP: the top word so far
	xor cx, cx                      ; CX: the third word
	mov ax, [si]
	mul word [di+4]
	add cx, ax
	adc bp, dx
	mov ax, [si+2]
	mul word [di+2]
	add cx, ax
	adc bp, dx
	mov ax, [si+4]
	mul word [di]
	add cx, ax
	adc bp, dx
	xor bx, bx                      ; BX: the second word
	mov ax, [si]
	mul word [di+2]
	add bx, ax
	adc cx, dx
	adc bp, 0
	mov ax, [si+2]
	mul word [di]
	add bx, ax
	adc cx, dx
	adc bp, 0
	mov ax, [si]
	mul word [di]
	add bx, dx
	adc cx, 0
	adc bp, 0
	mov [si], ax
	mov [si+2], bx
	mov [si+4], cx
	mov [si+6], bp
	pop bp
	ret

;; piece i64_divide needs trap
__i64_div_u:
	call __i64_divisor_zero
	jnz __i64_divide_u
	jmp __trap_divide

__i64_rem_u:
	call __i64_divisor_zero
	jnz .divide
	jmp __trap_divide
.divide:
	call __i64_divide_u
	jmp __i64_remainder_in_place

__i64_div_s:
	call __i64_divisor_zero
	jnz .nonzero
	jmp __trap_divide
.nonzero:
	; The one quotient an i64 cannot hold: -2^63 / -1.
	mov ax, [di]
	and ax, [di+2]
	and ax, [di+4]
	and ax, [di+6]
	inc ax
	jnz .fits
	cmp word [si+6], 8000h
	jne .fits
	mov ax, [si]
	or ax, [si+2]
	or ax, [si+4]
	jnz .fits
	jmp __trap_overflow
.fits:
	mov ax, [si+6]
	xor ax, [di+6]
	push ax                         ; the quotient's sign
	call __i64_magnitudes
	call __i64_divide_u
	pop ax
	test ax, ax
	jns .done
	mov bx, si
	call __i64_negate
.done:
	ret

__i64_rem_s:
	call __i64_divisor_zero
	jnz .nonzero
	jmp __trap_divide
.nonzero:
	push word [si+6]                ; the remainder takes the dividend's sign
	call __i64_magnitudes
	call __i64_divide_u
	call __i64_remainder_in_place
	pop ax
	test ax, ax
	jns .done
	mov bx, si
	call __i64_negate
.done:
	ret

; ZF set if the divisor [DI] is zero.
__i64_divisor_zero:
	mov ax, [di]
	or ax, [di+2]
	or ax, [di+4]
	or ax, [di+6]
	ret

__i64_remainder_in_place:
	mov ax, [di]
	mov [si], ax
	mov ax, [di+2]
	mov [si+2], ax
	mov ax, [di+4]
	mov [si+4], ax
	mov ax, [di+6]
	mov [si+6], ax
	ret

; [BX] = -[BX].
__i64_negate:
	not word [bx]
	not word [bx+2]
	not word [bx+4]
	not word [bx+6]
	add word [bx], 1
	adc word [bx+2], 0
	adc word [bx+4], 0
	adc word [bx+6], 0
	ret

__i64_magnitudes:
	test byte [si+7], 80h
	jz .a
	mov bx, si
	call __i64_negate
.a:
	test byte [di+7], 80h
	jz .b
	mov bx, di
	call __i64_negate
.b:
	ret

; [SI] by [DI], not zero, unsigned: the quotient in [SI], the remainder in [DI].
__i64_divide_u:
	mov ax, [di+2]
	or ax, [di+4]
	or ax, [di+6]
	jnz .long
	; A 16-bit divisor: four divisions, the high word first.
	mov bx, [di]
	xor dx, dx
	mov ax, [si+6]
	div bx
	mov [si+6], ax
	mov ax, [si+4]
	div bx
	mov [si+4], ax
	mov ax, [si+2]
	div bx
	mov [si+2], ax
	mov ax, [si]
	div bx
	mov [si], ax
	mov [di], dx
	xor ax, ax
	mov [di+2], ax
	mov [di+4], ax
	mov [di+6], ax
	ret
.long:
	; Shift and subtract, one bit a round; the remainder in DX:CX:BX:AX.
	push bp
	xor ax, ax
	xor bx, bx
	xor cx, cx
	xor dx, dx
	mov bp, 64
.round:
	shl word [si], 1
	rcl word [si+2], 1
	rcl word [si+4], 1
	rcl word [si+6], 1
	rcl ax, 1
	rcl bx, 1
	rcl cx, 1
	rcl dx, 1
	cmp dx, [di+6]
	jne .compared
	cmp cx, [di+4]
	jne .compared
	cmp bx, [di+2]
	jne .compared
	cmp ax, [di]
.compared:
	jb .next
	sub ax, [di]
	sbb bx, [di+2]
	sbb cx, [di+4]
	sbb dx, [di+6]
	inc word [si]
.next:
	dec bp
	jnz .round
	mov [di], ax
	mov [di+2], bx
	mov [di+4], cx
	mov [di+6], dx
	pop bp
	ret

;; piece i64_shift
; [SI] shifted or rotated by [DI] mod 64, in AX, BX, DX, DI low to high.
__i64_shl:
	call __i64_shift_load
.words:
	cmp cl, 16
	jb .bits
	mov di, dx
	mov dx, bx
	mov bx, ax
	xor ax, ax
	sub cl, 16
	jmp .words
.bits:
	jcxz .done
.round:
	shl ax, 1
	rcl bx, 1
	rcl dx, 1
	rcl di, 1
	loop .round
.done:
	jmp __i64_shift_store

__i64_shr_u:
	call __i64_shift_load
.words:
	cmp cl, 16
	jb .bits
	mov ax, bx
	mov bx, dx
	mov dx, di
	xor di, di
	sub cl, 16
	jmp .words
.bits:
	jcxz .done
.round:
	shr di, 1
	rcr dx, 1
	rcr bx, 1
	rcr ax, 1
	loop .round
.done:
	jmp __i64_shift_store

__i64_shr_s:
	call __i64_shift_load
.words:
	cmp cl, 16
	jb .bits
	mov ax, bx
	mov bx, dx
	mov dx, di
	shl di, 1
	sbb di, di                      ; the sign in every bit
	sub cl, 16
	jmp .words
.bits:
	jcxz .done
.round:
	sar di, 1
	rcr dx, 1
	rcr bx, 1
	rcr ax, 1
	loop .round
.done:
	jmp __i64_shift_store

__i64_rotr:
	neg word [di]
__i64_rotl:
	call __i64_shift_load
.words:
	cmp cl, 16
	jb .bits
	xchg ax, di                     ; each word one up, the top one to the bottom
	xchg bx, di
	xchg dx, di
	sub cl, 16
	jmp .words
.bits:
	jcxz .done
.round:
	shl ax, 1
	rcl bx, 1
	rcl dx, 1
	rcl di, 1
	adc ax, 0
	loop .round
.done:
	jmp __i64_shift_store

__i64_shift_load:
	mov cx, [di]
	and cx, 63
	mov ax, [si]
	mov bx, [si+2]
	mov dx, [si+4]
	mov di, [si+6]
	ret

__i64_shift_store:
	mov [si], ax
	mov [si+2], bx
	mov [si+4], dx
	mov [si+6], di
	ret

;; piece i64_bits
; Leading zeros, trailing zeros and set bits of [SI], as an i64 in [SI].
__i64_clz:
	xor cx, cx
	mov bx, 6
.word:
	mov ax, [si+bx]
	test ax, ax
	jnz .bits
	add cx, 16
	sub bx, 2
	jnc .word
	jmp __i64_count_store
.bits:
	test ax, ax
	js .found
	shl ax, 1
	inc cx
	jmp .bits
.found:
	jmp __i64_count_store

__i64_ctz:
	xor cx, cx
	xor bx, bx
.word:
	mov ax, [si+bx]
	test ax, ax
	jnz .bits
	add cx, 16
	add bx, 2
	cmp bx, 8
	jb .word
	jmp __i64_count_store
.bits:
	test al, 1
	jnz .found
	shr ax, 1
	inc cx
	jmp .bits
.found:
	jmp __i64_count_store

__i64_popcnt:
	xor cx, cx
	mov bx, 6
.word:
	mov ax, [si+bx]
.bits:
	shr ax, 1
	adc cx, 0
	test ax, ax
	jnz .bits
	sub bx, 2
	jnc .word
	; falls through

__i64_count_store:
	mov [si], cx
	xor ax, ax
	mov [si+2], ax
	mov [si+4], ax
	mov [si+6], ax
	ret
