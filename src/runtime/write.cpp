// SPDX-License-Identifier: MIT
// Output bytes into a stream's buffer and writing the buffer out.
#include "runtime/runtime.h"

namespace runtime {
namespace {

// The buffer is written out when a byte arrives that no longer fits.
void put_raw(stream& out, unsigned char c) {
    if (out.write_end == buffer_size) {
        write_out(out);
    }
    out.buffer[out.write_end++] = c;
}

} // namespace

// Needs a buffer: a buffered stream has its own, and print lends one to an
// unbuffered stream for the length of a call.
void put_byte(stream& out, unsigned char c) {
    if (c == '\n') {
        put_raw(out, '\r');
    }
    put_raw(out, c);
}

void write_out(stream& out) {
    if (out.write_end > 0 && !platform::write(out.handle, out.buffer, out.write_end)) {
        out.failed = true;
    }
    out.write_end = 0;
}

} // namespace runtime
