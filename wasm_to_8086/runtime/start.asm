; SPDX-License-Identifier: MIT
; The start-up and the traps. The translator puts the pieces a program
; uses into its .asm file; a piece begins at its ";; piece" line and names
; the pieces it needs.
;
; Segments: CS = SS, the .COM program's own segment, holds the code, the
; globals, the tables and the 8086 stack above them. The wasm linear memory
; is the segment after the stack, in DS and ES for the whole run, so that a
; wasm address is an offset in DS, as DOS wants an address. Code reaches
; the globals and tables through CS; the run-time routines that work on
; slots are called with DS = SS.

;; piece start needs trap
__start:
	cld
	mov ax, cs
	add ax, __memory_paragraph
	mov bx, ax
	add bx, __memory_pages * 1000h
	jc __no_memory
	cmp bx, [2]                     ; the PSP's top of memory
	ja __no_memory
	mov es, ax
	mov sp, __stack_top
	; The memory, zero, then the data segments in their places.
	xor ax, ax
	xor di, di
	mov cx, __memory_pages * 8000h
	rep stosw
	mov si, __data_list
.data:
	lodsw
	mov cx, ax
	jcxz .run
	lodsw
	mov di, ax
	lodsw
	push si
	mov si, ax
	rep movsb
	pop si
	jmp .data
.run:
	push es
	pop ds
%ifdef START_FUNCTION
	call START_FUNCTION
%endif
	call ENTRY_FUNCTION
%ifndef ENTRY_GIVES_STATUS
	xor ax, ax
%endif
	mov ah, 4Ch
	int 21h
__no_memory:
	mov dx, __text_no_memory
	call __write_error
	mov ax, 4CFFh
	int 21h
__text_no_memory:
	db 'Not enough memory', 13, 10, 0

;; piece trap
; A trap: "wasm trap: WHAT in FUNCTION" on standard error, ERRORLEVEL 255.
; Code calls the trap's entry, or a run-time routine jumps to it with the
; return address into its caller on top, so the word on top of the stack
; is an address in the function that trapped.
__trap_unreachable:
	mov dx, __text_unreachable
	jmp __trap
__trap_memory:
	mov dx, __text_memory
	jmp __trap
__trap_divide:
	mov dx, __text_divide
	jmp __trap
__trap_overflow:
	mov dx, __text_overflow
	jmp __trap
__trap_element:
	mov dx, __text_element
	jmp __trap
__trap_type:
	mov dx, __text_type
	jmp __trap
__trap_stack:
	mov dx, __text_stack
__trap:
	pop bp
	mov sp, __stack_top
	push cs
	pop ds
	push dx
	mov dx, __text_trap
	call __write_error
	pop dx
	call __write_error
	; The function: the last one that starts at or below the address.
	mov si, __functions
	mov bx, __function_count
	xor cx, cx
	xor di, di
.next:
	lodsw
	mov dx, ax
	lodsw
	cmp dx, bp
	ja .skip
	cmp dx, cx
	jb .skip
	mov cx, dx
	mov di, ax
.skip:
	dec bx
	jnz .next
	test di, di
	jz .end
	mov dx, __text_in
	call __write_error
	mov dx, di
	call __write_error
.end:
	mov dx, __text_newline
	call __write_error
	mov ax, 4CFFh
	int 21h

; Writes the text at DS:DX, up to its zero, to standard error.
__write_error:
	mov si, dx
	xor cx, cx
.count:
	cmp byte [si], 0
	je .write
	inc si
	inc cx
	jmp .count
.write:
	mov bx, 2
	mov ah, 40h
	int 21h
	ret

__text_trap: db 'wasm trap: ', 0
__text_unreachable: db 'unreachable', 0
__text_memory: db 'out of bounds memory access', 0
__text_divide: db 'integer divide by zero', 0
__text_overflow: db 'integer overflow', 0
__text_element: db 'undefined element', 0
__text_type: db 'indirect call type mismatch', 0
__text_stack: db 'call stack exhausted', 0
__text_in: db ' in ', 0
__text_newline: db 13, 10, 0

;; piece call_indirect needs trap
; The target of call_indirect: the table's element DX:AX, which must be a
; function of type CX. Returns its address in BX.
__call_check:
	test dx, dx
	jnz .undefined
	cmp ax, __table_size
	jae .undefined
	mov bx, ax
	shl bx, 1
	shl bx, 1
	cmp word [cs:bx+__table], 0
	je .undefined
	cmp cx, [cs:bx+__table+2]
	jne .type
	mov bx, [cs:bx+__table]
	ret
.undefined:
	jmp __trap_element
.type:
	jmp __trap_type

;; piece memory_fill needs trap
; memory.fill: the destination at [SI], the byte at [SI-8], the count at
; [SI-16], each an i32 slot.
__memory_fill:
	mov ax, [si]
	mov dx, [si+2]
	call __memory_end
	jc .outside
	mov di, [si]
	mov cx, [si-16]
	mov al, [si-8]
	rep stosb
	cmp word [si-14], 0
	je .done
	; 65,536 bytes from 0: CX was 0.
	mov cx, 0FFFFh
	rep stosb
	stosb
.done:
	ret
.outside:
	jmp __trap_memory

; CF set if DX:AX plus the count at [SI-16] passes the memory's end.
__memory_end:
	add ax, [si-16]
	adc dx, [si-14]
	jc .beyond
	cmp dx, __memory_pages
	ja .beyond
	jb .within
	test ax, ax
	jnz .beyond
.within:
	clc
	ret
.beyond:
	stc
	ret

;; piece memory_copy needs trap memory_fill
; memory.copy: the destination at [SI], the source at [SI-8], the count at
; [SI-16]; the two may overlap.
__memory_copy:
	mov ax, [si]
	mov dx, [si+2]
	call __memory_end
	jc .outside
	mov ax, [si-8]
	mov dx, [si-6]
	call __memory_end
	jc .outside
	cmp word [si-14], 0
	jne .done                       ; all 65,536 bytes onto themselves
	mov cx, [si-16]
	mov di, [si]
	mov si, [si-8]
	push ds
	push es
	pop ds
	cmp di, si
	jbe .forwards
	add si, cx
	dec si
	add di, cx
	dec di
	std
	rep movsb
	cld
	pop ds
	ret
.forwards:
	rep movsb
	pop ds
.done:
	ret
.outside:
	jmp __trap_memory
