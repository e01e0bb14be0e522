// SPDX-License-Identifier: MIT
// The formatted write: literal text, %d and %c, which is all the program
// uses.
#include "runtime/runtime.h"

#include <cstdarg>

namespace runtime {
namespace {

// What an unbuffered stream borrows for the length of one formatted write.
unsigned char lent_buffer[buffer_size];

int put_decimal(stream& out, int value) {
    char digits[10];
    int held = 0;
    unsigned magnitude =
        value < 0 ? 0U - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[held++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    int count = held;
    if (value < 0) {
        put_byte(out, '-');
        ++count;
    }
    while (held > 0) {
        put_byte(out, static_cast<unsigned char>(digits[--held]));
    }
    return count;
}

} // namespace

int print(stream& out, const char* format, ...) {
    // An unbuffered stream borrows a buffer for this one call, so the whole
    // formatted text leaves as one write, at once.
    const bool unbuffered = out.buffer == nullptr;
    if (unbuffered) {
        out.buffer = lent_buffer;
    }

    va_list args;
    va_start(args, format);
    int count = 0;
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f != '%') {
            put_byte(out, static_cast<unsigned char>(*f));
            ++count;
        } else if (f[1] == 'd') {
            count += put_decimal(out, va_arg(args, int));
            ++f;
        } else if (f[1] == 'c') {
            put_byte(out, static_cast<unsigned char>(va_arg(args, int)));
            ++count;
            ++f;
        }
    }
    va_end(args);

    if (unbuffered) {
        write_out(out);
        out.buffer = nullptr;
    }
    return out.failed ? -1 : count;
}

} // namespace runtime
