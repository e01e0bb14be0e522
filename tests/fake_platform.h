// SPDX-License-Identifier: MIT
// A stand-in for the operating system: scripted input, recorded output.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace fake {

struct handle_state {
    bool device = false;
    std::deque<std::string> reads; // what each read call hands over, in turn
    int read_calls = 0;
    std::vector<std::string> writes; // one entry per successful write call
    int write_calls = 0;
    bool fail_writes = false;
};

extern handle_state input;
extern handle_state output;
extern handle_state error;

// Empties every handle and both streams, then starts the streams afresh.
void reset(bool input_is_device, bool output_is_device);

// Everything written to a handle, in order.
std::string all_written(const handle_state& h);

} // namespace fake
