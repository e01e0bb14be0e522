// SPDX-License-Identifier: MIT
// The text screen: 80 columns by 25 rows at B800:0000, a code page 437
// character and an attribute per cell, with the cursor and the BIOS
// teletype that DOS's console writes through.
#pragma once

#include "machine/types.h"

namespace machine::screen {

inline constexpr u32 text_memory = 0xB8000;
inline constexpr u8 columns = 80;
inline constexpr u8 rows = 25;
inline constexpr u8 plain = 0x07; // light grey on black

// The work of the screen, in the units of a machine's budget: a character
// drawn or a cursor moved is one, and a scroll or a clear moves or blanks
// every row, each row about the host's time of an instruction.
inline constexpr u32 scroll_work = rows;

struct state {
    u8* cells; // the text memory: character, attribute, row by row
    u8 row;
    u8 column;
    u32 bells; // rings of the bell since the machine started
};

// Blanks every cell with the plain attribute and puts the cursor home; its
// work is `scroll_work`.
void clear(state& s);

// The BIOS teletype: CR, LF, BS, BEL and TAB move the cursor or ring the
// bell; any other byte is drawn at the cursor with the cell's own
// attribute. The cursor wraps at the end of a row, and the screen scrolls
// up at the bottom, the new row blank and plain. Returns the work done.
u32 teletype(state& s, u8 byte);

// Moves the cursor, kept on the screen whatever a program asks.
void set_cursor(state& s, u8 row, u8 column);

} // namespace machine::screen
