// SPDX-License-Identifier: MIT
// Output for the test programs, the same on the host and through the
// translator: on the host the C library's write, in wasm the DOS services.
#pragma once

#include <stdint.h>

#if defined(__wasm__)
extern "C" {
__attribute__((import_module("dos"), import_name("transfer"))) int
dos_transfer(int function, int handle, const void* bytes, int size);
[[noreturn]] __attribute__((import_module("dos"), import_name("exit"))) void dos_exit(int status);
__attribute__((import_module("dos"), import_name("puts"))) void dos_puts(const char* text);
__attribute__((import_module("dos"), import_name("putc"))) void dos_putc(int c);
}
// DOS's own text output: up to the '$', and one character.
inline void write_dollar_text(const char* text) {
    dos_puts(text);
}
inline void write_character(char c) {
    dos_putc(c);
}
inline void write_out(const char* bytes, int size) {
    dos_transfer(0x4000, 1, bytes, size);
}
inline int read_in(char* bytes, int size) {
    return dos_transfer(0x3F00, 0, bytes, size);
}
#define PROGRAM_MAIN extern "C" int _start()
#else
#include <unistd.h>
inline void write_out(const char* bytes, int size) {
    if (write(1, bytes, static_cast<unsigned>(size)) != size) {
        _exit(1);
    }
}
inline int read_in(char* bytes, int size) {
    return static_cast<int>(read(0, bytes, static_cast<unsigned>(size)));
}
inline void write_dollar_text(const char* text) {
    int size = 0;
    while (text[size] != '$') {
        ++size;
    }
    write_out(text, size);
}
inline void write_character(char c) {
    write_out(&c, 1);
}
#define PROGRAM_MAIN int main()
#endif

// A line at a time, so that the DOS services are called seldom.
struct line {
    char text[240];
    int size = 0;
};

inline void put(line& l, const char* text) {
    while (*text != '\0' && l.size < 238) {
        l.text[l.size++] = *text++;
    }
}

inline void put_hex(line& l, uint64_t value, int digits) {
    put(l, " ");
    for (int d = digits - 1; d >= 0; --d) {
        if (l.size < 238) {
            l.text[l.size++] = "0123456789abcdef"[(value >> (4 * d)) & 15];
        }
    }
}

inline void end_line(line& l) {
    l.text[l.size++] = '\n';
    write_out(l.text, l.size);
    l.size = 0;
}
