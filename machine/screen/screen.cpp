// SPDX-License-Identifier: MIT
#include "machine/screen/screen.h"

namespace machine::screen {
namespace {

constexpr u32 row_bytes = columns * 2u;

void blank_row(state& s, u8 row) {
    u8* cell = s.cells + row * row_bytes;
    for (u8 column = 0; column < columns; ++column) {
        cell[column * 2] = ' ';
        cell[column * 2 + 1] = plain;
    }
}

void scroll_up(state& s) {
    for (u32 i = 0; i < (rows - 1u) * row_bytes; ++i) {
        s.cells[i] = s.cells[i + row_bytes];
    }
    blank_row(s, rows - 1);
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

void teletype(state& s, u8 byte) {
    switch (byte) {
    case 0x07:
        ++s.bells;
        return;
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
    case '\t':
        do {
            teletype(s, ' ');
        } while (s.column % 8 != 0);
        return;
    default:
        s.cells[(u32{s.row} * columns + s.column) * 2u] = byte;
        ++s.column;
    }
    if (s.column == columns) {
        s.column = 0;
        ++s.row;
    }
    if (s.row == rows) {
        scroll_up(s);
        s.row = rows - 1;
    }
}

} // namespace machine::screen
