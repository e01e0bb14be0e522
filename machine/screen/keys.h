// SPDX-License-Identifier: MIT
// The keyboard: a queue of keys as the BIOS gives them, the scan code in
// the high byte and the character in the low one. It holds a long paste
// whole.
#pragma once

#include "machine/types.h"

namespace machine::keys {

inline constexpr u32 capacity = 1U << 16;

struct queue {
    u16 slots[capacity];
    u32 head; // the next key to take
    u32 tail; // where the next key goes
};

// False when the queue is full and the key is lost.
bool put(queue& q, u16 key);
bool empty(const queue& q);
// The next key, taken from the queue; the queue must not be empty.
u16 take(queue& q);

// The key that types `character` on a US keyboard, with its scan code.
u16 from_character(u8 character);

} // namespace machine::keys
