// SPDX-License-Identifier: MIT
// The few C library functions that a random program from csmith calls, for
// the freestanding wasm32 build that the translator turns into a .COM: the
// formatted write of its checksum lines and the block moves the compiler
// asks for. Output goes to standard output through DOS's write (AH 40h),
// the end through DOS's exit (AH 4Ch): both are imports of module "dos".
extern "C" {

__attribute__((import_module("dos"), import_name("transfer"))) int
dos_transfer(int ax, int handle, const void* bytes, int size);
[[noreturn]] __attribute__((import_module("dos"), import_name("exit"))) void dos_exit(int status);

int main(void);

using size_t = decltype(sizeof 0);

void* memcpy(void* to, const void* from, size_t size) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    while (size-- != 0) {
        *t++ = *f++;
    }
    return to;
}

void* memmove(void* to, const void* from, size_t size) {
    auto* t = static_cast<unsigned char*>(to);
    const auto* f = static_cast<const unsigned char*>(from);
    if (t < f) {
        return memcpy(to, from, size);
    }
    while (size-- != 0) {
        t[size] = f[size];
    }
    return to;
}

void* memset(void* to, int value, size_t size) {
    auto* t = static_cast<unsigned char*>(to);
    while (size-- != 0) {
        *t++ = static_cast<unsigned char>(value);
    }
    return to;
}

int strcmp(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

} // extern "C"

namespace {

// Standard output, written whenever it fills and at the end.
unsigned char out[128];
int held = 0;

// Exits with status 1 when a write fails, so that no output is mistaken for
// a program's own.
void flush() {
    if (held != 0 && dos_transfer(0x4000, 1, out, held) != held) {
        dos_exit(1);
    }
    held = 0;
}

void put(char c) {
    if (held == static_cast<int>(sizeof out)) {
        flush();
    }
    out[held++] = static_cast<unsigned char>(c);
}

void put_number(unsigned long long value, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[20];
    int length = 0;
    do {
        text[length++] = digits[value % base];
        value /= base;
    } while (value != 0);
    while (length != 0) {
        put(text[--length]);
    }
}

} // namespace

extern "C" {

// Conversions d, i, u, x, X, c, s and %, with the length modifiers l and ll;
// no flags, widths or precisions, which the programs do not use.
int printf(const char* format, ...) {
    __builtin_va_list args;
    __builtin_va_start(args, format);
    for (; *format != '\0'; ++format) {
        if (*format != '%') {
            put(*format);
            continue;
        }
        int longs = 0;
        while (*++format == 'l') {
            ++longs;
        }
        const char kind = *format;
        if (kind == 'd' || kind == 'i') {
            long long value = longs == 2   ? __builtin_va_arg(args, long long)
                              : longs == 1 ? __builtin_va_arg(args, long)
                                           : __builtin_va_arg(args, int);
            auto magnitude = static_cast<unsigned long long>(value);
            if (value < 0) {
                put('-');
                magnitude = 0 - magnitude;
            }
            put_number(magnitude, 10, false);
        } else if (kind == 'u' || kind == 'x' || kind == 'X') {
            unsigned long long value = longs == 2   ? __builtin_va_arg(args, unsigned long long)
                                       : longs == 1 ? __builtin_va_arg(args, unsigned long)
                                                    : __builtin_va_arg(args, unsigned);
            put_number(value, kind == 'u' ? 10 : 16, kind == 'X');
        } else if (kind == 'c') {
            put(static_cast<char>(__builtin_va_arg(args, int)));
        } else if (kind == 's') {
            for (const char* text = __builtin_va_arg(args, const char*); *text != '\0'; ++text) {
                put(*text);
            }
        } else if (kind == '%') {
            put('%');
        } else {
            break; // a conversion this library lacks ends the text
        }
    }
    __builtin_va_end(args);
    return 0;
}

// The translator's start-up calls the exported entry once.
[[noreturn]] void _start() {
    const int status = main();
    flush();
    dos_exit(status);
}

} // extern "C"
