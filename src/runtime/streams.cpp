// The two standard streams and their start-up.
#include "runtime/runtime.h"

namespace runtime {
namespace {

unsigned char input_buffer[buffer_size];
unsigned char output_buffer[buffer_size];

} // namespace

stream standard_in{};
stream standard_out{};

void open_standard_streams() {
    // Input always has a buffer: a console hands over one line per refill, a
    // file as much as the buffer takes.
    const bool in_device = platform::is_character_device(platform::standard_input);
    standard_in = stream{};
    standard_in.handle = platform::standard_input;
    standard_in.device = in_device;
    standard_in.buffer = input_buffer;

    // Output to a device goes out at once; output to a file waits in a buffer.
    const bool out_device = platform::is_character_device(platform::standard_output);
    standard_out = stream{};
    standard_out.handle = platform::standard_output;
    standard_out.device = out_device;
    standard_out.buffer = out_device ? nullptr : output_buffer;
}

} // namespace runtime
