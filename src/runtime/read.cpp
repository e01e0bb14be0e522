// SPDX-License-Identifier: MIT
// Handing out input bytes, refilling the buffer, and putting one byte back.
#include "runtime/runtime.h"

namespace runtime {
namespace {

constexpr unsigned char end_of_file_mark = 0x1A;

// Text mode on input: carriage returns are dropped, and a 0x1A byte ends the
// input there for the rest of the run. Returns the bytes kept.
int keep_text(stream& in, int got) {
    int kept = 0;
    for (int i = 0; i < got; ++i) {
        const unsigned char c = in.buffer[i];
        if (c == end_of_file_mark) {
            in.ended = true;
            break;
        }
        if (c != '\r') {
            in.buffer[kept++] = c;
        }
    }
    return kept;
}

// A console hands over one line per read. Anything else (a file, a pipe)
// is read until the buffer is full or the input ends, so the result never
// depends on how a writer split its data.
int fill(stream& in) {
    if (in.device) {
        return platform::read(in.handle, in.buffer, buffer_size);
    }
    int got = 0;
    while (got < buffer_size) {
        const int more = platform::read(in.handle, in.buffer + got, buffer_size - got);
        if (more == 0) {
            break;
        }
        got += more;
    }
    return got;
}

// Refilling never writes out standard output. Only output streams that are
// devices would be written out before waiting at a console, and standard
// output as a device is unbuffered and holds nothing; a file's pending text
// waits for the exit.
void refill(stream& in) {
    const int got = fill(in);
    if (got == 0) {
        in.ended = true;
    }
    in.read_pos = 0;
    in.read_end = keep_text(in, got);
}

} // namespace

int get_byte(stream& in) {
    in.put_back = false;
    while (in.read_pos == in.read_end) {
        if (in.ended) {
            return end_of_input;
        }
        refill(in);
    }
    return in.buffer[in.read_pos++];
}

// Only the byte just handed out can be put back, so it goes back to the
// place it came from.
void put_back(stream& in, int c) {
    if (c == end_of_input) {
        return;
    }
    in.buffer[--in.read_pos] = static_cast<unsigned char>(c);
    in.put_back = true;
}

} // namespace runtime
