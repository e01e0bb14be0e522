// SPDX-License-Identifier: MIT
// The services on DOS. The program is compiled for wasm32 and translated to
// 8086 code; each service below is an import of module "dos" that the
// translator turns into one interrupt 21h call. The program is a tiny model
// .COM, so every pointer is an offset into the one segment DS.
#include "platform/platform.h"
#include "runtime/runtime.h"

namespace platform {
namespace {

extern "C" {
// AX 4400h, BX the handle: the device information word (DX), or -1 when DOS
// refuses (carry set).
__attribute__((import_module("dos"), import_name("ioctl"))) int dos_ioctl(int handle);
// AX the function, BX the handle, CX the count, DS:DX the bytes: the count
// done (AX), or -1 on an error (carry set).
__attribute__((import_module("dos"), import_name("transfer"))) int
dos_transfer(int ax, int handle, const void* bytes, int size);
// AH 02h: the character in DL to standard output.
__attribute__((import_module("dos"), import_name("putc"))) void dos_putc(int c);
// AH 09h: the text at DS:DX up to the first '$'.
__attribute__((import_module("dos"), import_name("puts"))) void dos_puts(const char* text);
// AH 4Ch: the end of the program, with the status in AL.
[[noreturn]] __attribute__((import_module("dos"), import_name("exit"))) void dos_exit(int status);
}

bool output_failed = false;

} // namespace

bool is_character_device(handle h) {
    // Bit 7 of the device information marks a character device.
    const int info = dos_ioctl(h);
    return info != -1 && (info & 0x80) != 0;
}

int read(handle h, unsigned char* bytes, int size) {
    // AH 3Fh: read from a handle; a console hands over one line.
    const int got = dos_transfer(0x3F00, h, bytes, size);
    return got < 0 ? 0 : got;
}

bool write(handle h, const unsigned char* bytes, int size) {
    // AH 40h: write to a handle; fewer bytes than asked means the disk is full.
    const bool written = dos_transfer(0x4000, h, bytes, size) == size;
    if (!written && h == standard_output) {
        output_failed = true;
    }
    return written;
}

void write_character(char c) {
    dos_putc(static_cast<unsigned char>(c));
}

void write_dollar_text(const char* text) {
    dos_puts(text);
}

const char* write_error_text() {
    return output_failed ? "\r\n" : nullptr;
}

void exit_process(int status) {
    dos_exit(status & 0xFF);
}

} // namespace platform

// The translator's start-up calls the exported entry once; it never returns.
extern "C" [[noreturn]] void _start() {
    runtime::start();
}
