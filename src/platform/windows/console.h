// SPDX-License-Identifier: MIT
// A Windows console shows UTF-16 text, whatever code page it is set to; the
// program writes the single bytes of a code page 437 screen. So bytes for a
// console are spelled in UTF-16 first. Files, pipes and NUL keep the raw
// bytes.
#pragma once

namespace platform::console {

// Once, at start-up: whether standard output is a console.
void open();

// Whether writes to standard output go through show().
extern bool converting;
inline bool is_open() {
    return converting;
}

// Writes the code page 437 bytes to the console as UTF-16, in one write call
// for anything the run-time hands over. False when the console refused them.
bool show(const unsigned char* bytes, int size);

// At the exit: a console that Windows made for this process alone (it was
// started from Explorer) closes with the process, so it waits for a key
// first. Anywhere else it returns at once.
void keep_open_until_a_key();

} // namespace platform::console
