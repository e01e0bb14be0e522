// SPDX-License-Identifier: MIT
#include "fake_platform.h"

#include "platform/platform.h"
#include "runtime/runtime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace fake {

// Serves the platform calls from three in-memory handle records, so the run-time's streams can be
// driven by a script and their output inspected. Reads use up a record's pieces, and successful
// writes append to it; single characters and dollar-ended text take the same path. Call reset
// before filling in a script or setting fail_writes, because it clears both.
handle_state input;
handle_state output;
handle_state error;
bool output_failed = false;

void reset(bool input_is_device, bool output_is_device) {
    input = handle_state{};
    output = handle_state{};
    error = handle_state{};
    output_failed = false;
    input.device = input_is_device;
    output.device = output_is_device;
    // Opening sets only handle, device and buffer, so positions and the ended and failed flags
    // must be zeroed here. The device answers above must already be in place, as opening asks for
    // them once.
    runtime::standard_in = {};
    runtime::standard_out = {};
    runtime::open_standard_streams();
}

std::string all_written(const handle_state& h) {
    return std::accumulate(h.writes.begin(), h.writes.end(), std::string{});
}

namespace {

handle_state& state_of(platform::handle h) {
    switch (h) {
    case platform::standard_input:
        return input;
    case platform::standard_output:
        return output;
    default:
        return error;
    }
}

} // namespace
} // namespace fake

namespace platform {

bool is_character_device(handle h) {
    return fake::state_of(h).device;
}

// A read takes at most `size` bytes of the next scripted piece; the rest of
// that piece waits for the next read, as the bytes of a pipe would.
int read(handle h, unsigned char* bytes, int size) {
    fake::handle_state& s = fake::state_of(h);
    ++s.read_calls;
    if (s.reads.empty()) {
        return 0;
    }
    std::string& next = s.reads.front();
    const auto taken = std::min(next.size(), static_cast<std::size_t>(size));
    std::memcpy(bytes, next.data(), taken);
    next.erase(0, taken);
    // An empty piece is dropped too: that read returns 0, yet the next one goes on to the
    // following piece.
    if (next.empty()) {
        s.reads.pop_front();
    }
    return static_cast<int>(taken);
}

bool write(handle h, const unsigned char* bytes, int size) {
    fake::handle_state& s = fake::state_of(h);
    ++s.write_calls;
    if (s.fail_writes) {
        // Stays set until reset, even if later writes succeed.
        fake::output_failed = fake::output_failed || h == standard_output;
        return false;
    }
    s.writes.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return true;
}

void write_character(char c) {
    write(standard_output, reinterpret_cast<unsigned char*>(&c), 1);
}

void write_dollar_text(const char* text) {
    // The text must contain a '$'; only the bytes before the first are written.
    write(standard_output, reinterpret_cast<const unsigned char*>(text),
          static_cast<int>(std::strchr(text, '$') - text));
}

const char* write_error_text() {
    return fake::output_failed ? ": failed\n" : nullptr;
}

void exit_process(int status) {
    std::_Exit(status);
}

} // namespace platform
