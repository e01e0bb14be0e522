// SPDX-License-Identifier: MIT
// The console run-time: the two standard streams, their buffering and text
// mode, reading a decimal number, the formatted write, start-up and exit.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace runtime {

inline constexpr int buffer_size = 512;
inline constexpr int end_of_input = -1;

// A stream's whole state. An input stream uses read_pos and read_end; an
// output stream uses write_end. `buffer` is null while an output stream is
// unbuffered.
struct stream {
    platform::handle handle{};
    bool device{}; // asked once, at start-up
    unsigned char* buffer{};
    int read_pos{};  // next byte to hand out
    int read_end{};  // bytes the buffer holds
    bool put_back{}; // the byte at read_pos was handed out and put back
    bool ended{};    // the input has ended for the rest of the run
    int write_end{}; // bytes waiting to be written out
    bool failed{};   // a write has failed
};

extern stream standard_in;
extern stream standard_out;

// Start-up: ask each handle once whether it is a character device and give
// the streams their buffers.
void open_standard_streams();

// Input, in text mode: carriage returns never reach the caller and a 0x1A
// byte ends the input for good.
int get_byte(stream& in);
void put_back(stream& in, int c);
void discard_pending(stream& in);

// One "%d" conversion into a 16-bit target. Returns 1 when a value was
// stored, 0 when no digit came, end_of_input when the input ended first.
int scan_decimal(stream& in, std::int16_t& target);

// Output, in text mode: each '\n' goes out as "\r\n".
void put_byte(stream& out, unsigned char c);
void write_out(stream& out);

// Formatted write of literal text, %d and %c. Returns the characters
// produced, each '\n' counted once, or -1 when the stream has failed.
int print(stream& out, const char* format, ...);

// The process: set up the streams, run the program, write out what is
// pending and end with status 0, or 1 after a failed write.
[[noreturn]] void start();

} // namespace runtime
