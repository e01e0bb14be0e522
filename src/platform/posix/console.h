// SPDX-License-Identifier: MIT
// The host's stand-in for a code page 437 console. The program writes the
// single bytes a DOS screen shows; a terminal on this host reads bytes in
// its own character set, so a terminal gets each byte as that set spells it.
// Files, pipes and other devices keep the raw bytes.
#pragma once

namespace platform::console {

// Once, at start-up: when standard output is a terminal, take the locale's
// character set and open the converter to it.
void open();

// Whether writes to standard output go through show(). Asked on every
// write, so it is a plain flag the caller reads in place.
extern bool converting;
inline bool is_open() {
    return converting;
}

// Spells as many of `bytes` as fit into the `room` bytes of `shown` (at
// least 64), advancing `bytes` and `size` past them; returns the bytes put
// into `shown`.
int show(const unsigned char*& bytes, int& size, unsigned char* shown, int room);

} // namespace platform::console
