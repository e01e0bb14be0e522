// SPDX-License-Identifier: MIT
// What the answer field gives DOS: each key as the character the machine's
// key queue takes (Enter a carriage return, Backspace 08h, Ctrl with a
// letter that letter's place in the alphabet), and each character typed as
// its code page 437 byte.
import { byte_of } from "./code_page_437.js";

export const key = { enter: 0x0D, backspace: 0x08 };

// Ctrl with `letter`, a to z in either case.
export const ctrl = (letter) => letter.toUpperCase().charCodeAt(0) - 0x40;

// The byte that types `c`, or null when DOS's screen has no such character.
export const key_of = byte_of;
