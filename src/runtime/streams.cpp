// SPDX-License-Identifier: MIT
// The two standard streams and their start-up.
#include "runtime/runtime.h"

namespace runtime {
namespace {

unsigned char input_buffer[buffer_size];
unsigned char output_buffer[buffer_size];

} // namespace

stream standard_in{};
stream standard_out{};

// Everything else in the two streams starts at zero, as static data does.
void open_standard_streams() {
    // Input always has a buffer: a console hands over one line per refill, a
    // file as much as the buffer takes.
    standard_in.handle = platform::standard_input;
    standard_in.device = platform::is_character_device(platform::standard_input);
    standard_in.buffer = input_buffer;

    // Output to a device goes out at once; output to a file waits in a buffer.
    standard_out.handle = platform::standard_output;
    standard_out.device = platform::is_character_device(platform::standard_output);
    standard_out.buffer = standard_out.device ? nullptr : output_buffer;
}

} // namespace runtime
