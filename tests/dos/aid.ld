/* SPDX-License-Identifier: MIT */
/* A test aid, a .COM image: one flat segment, loaded at offset 0x100. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text   : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data   : { *(.data .data.*) }
    .bss    : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
    .init_array : { __init_start = .; *(.init_array* .ctors*) __init_end = .; }
    ASSERT(__init_start == __init_end, "no start-up code runs static constructors")
    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
