// SPDX-License-Identifier: MIT
// The services on DOS, one interrupt 21h call each. The program is a tiny
// model .COM, so every pointer is an offset into the one segment DS.
#include "platform/platform.h"

#include <cstdint>

namespace platform {
namespace {

bool output_failed = false;

std::uint16_t offset_of(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// Reading and writing a handle take the same registers: BX the handle, CX
// the count, DS:DX the bytes. Returns the count done (AX), or -1 on an error.
int transfer(std::uint16_t function, handle h, const unsigned char* bytes, int size) {
    std::uint16_t ax = function;
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(carry)
                 : "b"(static_cast<std::uint16_t>(h)), "c"(static_cast<std::uint16_t>(size)),
                   "d"(offset_of(bytes))
                 : "memory");
    return carry ? -1 : ax;
}

} // namespace

bool is_character_device(handle h) {
    // AX 4400h: device information; bit 7 of DX marks a character device.
    std::uint16_t ax = 0x4400;
    std::uint16_t info = 0;
    bool carry = false;
    asm volatile("int $0x21"
                 : "+a"(ax), "=d"(info), "=@ccc"(carry)
                 : "b"(static_cast<std::uint16_t>(h))
                 : "memory");
    return !carry && (info & 0x80) != 0;
}

int read(handle h, unsigned char* bytes, int size) {
    // AH 3Fh: read from a handle; a console hands over one line.
    const int got = transfer(0x3F00, h, bytes, size);
    return got < 0 ? 0 : got;
}

bool write(handle h, const unsigned char* bytes, int size) {
    // AH 40h: write to a handle; fewer bytes than asked means the disk is full.
    const bool written = transfer(0x4000, h, bytes, size) == size;
    if (!written && h == standard_output) {
        output_failed = true;
    }
    return written;
}

void write_character(char c) {
    // AH 02h: write the character in DL to standard output.
    std::uint16_t ax = 0x0200;
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "d"(static_cast<std::uint16_t>(static_cast<unsigned char>(c)))
                 : "memory");
}

void write_dollar_text(const char* text) {
    // AH 09h: write the text at DS:DX up to the first '$'.
    std::uint16_t ax = 0x0900;
    asm volatile("int $0x21" : "+a"(ax) : "d"(offset_of(text)) : "memory");
}

const char* write_error_text() {
    return output_failed ? "\r\n" : nullptr;
}

void exit_process(int status) {
    // AH 4Ch: end the program with the status in AL.
    const auto ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF));
    asm volatile("int $0x21" : : "a"(ax));
    __builtin_unreachable();
}

} // namespace platform
