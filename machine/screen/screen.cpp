// SPDX-License-Identifier: MIT
#include "machine/screen/screen.h"

namespace machine::screen {
namespace {

constexpr u32 row_bytes = columns * 2U;

void blank_row(state& s, u8 row) {
    const u32 start = u32{row} * row_bytes;
    for (u32 at = start; at < start + row_bytes; at += 2) {
        s.cells[at] = ' ';
        s.cells[at + 1] = plain;
    }
}

// One block move: the compiler makes it a single instruction of wasm's
// bulk memory, and a call of the C library's on the host.
void scroll_up(state& s) {
    constexpr u32 moved = (rows - 1U) * row_bytes;
    __builtin_memmove(s.cells, s.cells + row_bytes, moved);
    blank_row(s, rows - 1);
}

// The cursor past the end of a row goes to the next one, and past the
// bottom row the screen scrolls up. Returns the work of a scroll, if any.
u32 keep_on_screen(state& s) {
    if (s.column == columns) {
        s.column = 0;
        ++s.row;
    }
    if (s.row == rows) {
        scroll_up(s);
        s.row = rows - 1;
        return scroll_work;
    }
    return 0;
}

// A character at the cursor, which moves on.
u32 draw(state& s, u8 byte) {
    const u32 at = (u32{s.row} * columns + s.column) * 2U;
    s.cells[at] = byte;
    ++s.column;
    return 1 + keep_on_screen(s);
}

} // namespace

void clear(state& s) {
    for (u8 row = 0; row < rows; ++row) {
        blank_row(s, row);
    }
    s.row = 0;
    s.column = 0;
}

void set_cursor(state& s, u8 row, u8 column) {
    s.row = row < rows ? row : rows - 1;
    s.column = column < columns ? column : columns - 1;
}

u32 teletype(state& s, u8 byte) {
    switch (byte) {
    case 0x07:
        ++s.bells;
        return 1;
    case 0x08:
        if (s.column > 0) {
            --s.column;
        }
        break;
    case '\r':
        s.column = 0;
        break;
    case '\n':
        ++s.row;
        break;
    case '\t': {
        u32 work = 0;
        do {
            work += draw(s, ' ');
        } while (s.column % 8 != 0);
        return work;
    }
    default:
        return draw(s, byte);
    }
    return 1 + keep_on_screen(s);
}

} // namespace machine::screen
