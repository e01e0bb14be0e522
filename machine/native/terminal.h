// SPDX-License-Identifier: MIT
// The host's terminal as the DOS console: its keys go into the machine's
// queue as typed, with no line editing of its own, and what the console
// shows goes to it, the screen's characters above 7Fh spelt in the
// terminal's own character set.
#pragma once

#include "machine/screen/keys.h"

namespace machine::native::terminal {

// Takes the keys of the terminal at `input` as they come, until `close`;
// with `output` the terminal that the console shows on, or -1.
void open(int input, int output);
void close();

// Waits for the terminal's next keys and puts them in the queue; false at
// the end of the terminal's input.
bool take_keys(keys::queue& q);

void show(u8 byte);
// Sends on what `show` has gathered.
void flush();

} // namespace machine::native::terminal
