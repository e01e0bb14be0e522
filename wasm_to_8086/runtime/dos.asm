; SPDX-License-Identifier: MIT
; The DOS services a program imports from module "dos", each a function of
; the translator's calling convention: arguments pushed first to last, the
; callee removes them, an i32 result in DX:AX. DS is the memory's segment,
; as DOS wants it for an address.

;; piece dos.ioctl
; ioctl(handle) -> DX of INT 21h AX=4400h, or -1 if DOS refused.
__dos_ioctl:
	push bp
	mov bp, sp
	mov bx, [bp+4]
	mov ax, 4400h
	int 21h
	mov ax, dx
	mov dx, 0
	jnc .done
	mov ax, -1
	mov dx, ax
.done:
	pop bp
	ret 4

;; piece dos.transfer needs trap
; transfer(function, handle, address, size) -> AX of INT 21h AX=function
; (3F00h read, 4000h write) with BX the handle, CX the size and DS:DX the
; bytes, or -1 if DOS refused. Bytes outside the memory trap, in the caller.
__dos_transfer:
	push bp
	mov bp, sp
	mov ax, [bp+8]
	mov dx, [bp+10]
	add ax, [bp+4]
	adc dx, [bp+6]
	jc .outside
	cmp dx, __memory_pages
	ja .outside
	jb .inside
	test ax, ax
	jnz .outside
.inside:
	mov ax, [bp+16]
	mov bx, [bp+12]
	mov cx, [bp+4]
	mov dx, [bp+8]
	int 21h
	mov dx, 0
	jnc .done
	mov ax, -1
	mov dx, ax
.done:
	pop bp
	ret 16
.outside:
	pop bp
	jmp __trap_memory

;; piece dos.putc
; putc(c): INT 21h AH=02h, the character in DL.
__dos_putc:
	mov bx, sp
	mov dl, [ss:bx+2]
	mov ah, 2
	int 21h
	ret 4

;; piece dos.puts needs trap
; puts(address): INT 21h AH=09h, the text at DS:DX up to its '$'.
__dos_puts:
	mov bx, sp
	cmp word [ss:bx+4], 0
	jne __dos_puts_outside
%if MEMORY_PAGES == 0
	jmp __dos_puts_outside
%endif
; The entry for a call whose address is a constant inside the memory.
__dos_puts_inside:
	mov bx, sp
	mov dx, [ss:bx+2]
	mov ah, 9
	int 21h
	ret 4
__dos_puts_outside:
	jmp __trap_memory

;; piece dos.exit
; exit(status): INT 21h AH=4Ch with the status's low byte; it does not return.
__dos_exit:
	mov bx, sp
	mov al, [ss:bx+2]
	mov ah, 4Ch
	int 21h
