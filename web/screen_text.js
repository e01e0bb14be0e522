// SPDX-License-Identifier: MIT
// Reads the DOS text screen out of one of the engine's frames: each 8 by 16
// cell's lit pixels, those that differ from the black background, are looked
// up among the glyphs of the engine's own font. The page only ever shows
// light grey on black, as BOAM.COM and the DOS prompt write it.
import { cell, characters, cursor_rows, font } from "./screen_font.js";

// The reading below is written for the engine's 8 by 16 cells.
if (cell.width !== 8 || cell.height !== 16) {
    throw new Error(`screen_font.js has cells of ${cell.width} by ${cell.height} pixels, not 8 by 16`);
}

export const columns = 80;
export const rows = 25;
const chars = [...characters];

// A cell's pattern as a string of its 16 row bytes, and the glyphs by
// pattern; the same pattern with the cursor's rows filled in, for a cell that
// shows the cursor over its character.
const key = (b) => String.fromCharCode(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9],
                                       b[10], b[11], b[12], b[13], b[14], b[15]);
const by_pattern = new Map();
const under_cursor = new Map();
{
    for (let code = 255; code >= 0; --code) {
        const pattern = font.slice(code * cell.height, (code + 1) * cell.height);
        by_pattern.set(key(pattern), chars[code]); // the lowest code wins: 0x00, not 0xFF
        for (const y of cursor_rows) {
            pattern[y] = 0xFF;
        }
        const k = key(pattern);
        under_cursor.set(k, [chars[code], ...(under_cursor.get(k) ?? []).filter((c) => c !== chars[code])]);
    }
}

// The screen in `pixels` (`width` pixels a row, `step` bytes a pixel: 3 for
// RGB, 4 for RGBA) as { rows: 25 strings, cursor: { row, column } or null }.
// The cursor's cell reads as the character under it; where the cursor hides
// what tells two characters apart (a space from "_", "g" from "q"), the one
// `previous` had in that cell is kept. A row for which `unchanged(row)` holds
// is taken from `previous` as it stands. Null for a frame of another size.
export function read_screen(pixels, width, height, step, previous = null, unchanged = () => false) {
    if (width !== columns * cell.width || height !== rows * cell.height) {
        return null;
    }
    const text = [];
    let cursor = null;
    for (let row = 0; row < rows; ++row) {
        if (previous && unchanged(row)) {
            text.push(previous.rows[row]);
            cursor = previous.cursor?.row === row ? previous.cursor : cursor;
            continue;
        }
        const shown = read_row(pixels, width, step, row, previous?.rows[row]);
        text.push(shown.text);
        cursor = shown.cursor_column === null ? cursor : { row, column: shown.cursor_column };
    }
    return { rows: text, cursor };
}

// Each cell's pattern of the row being read.
const patterns = new Uint8Array(columns * cell.height);

function read_row(pixels, width, step, row, before = "") {
    // One pass over the row's pixels, in the order they lie in memory, sets
    // each cell's pattern bits; then each cell is looked up, a blank one at
    // once.
    patterns.fill(0);
    for (let y = 0, p = row * cell.height * width * step; y < cell.height; ++y) {
        for (let x = 0; x < width; ++x, p += step) {
            if (pixels[p] | pixels[p + 1] | pixels[p + 2]) {
                patterns[(x >> 3) * cell.height + y] |= 0x80 >> (x & 7);
            }
        }
    }
    let text = "";
    let cursor_column = null;
    for (let column = 0, at = 0; column < columns; ++column, at += cell.height) {
        const pattern = patterns.subarray(at, at + cell.height);
        if (is_blank(pattern)) {
            text += " ";
            continue;
        }
        const k = key(pattern);
        let c = by_pattern.get(k);
        if (c === undefined) {
            const candidates = under_cursor.get(k);
            if (candidates) {
                cursor_column = column;
                const was = before[column] ?? " ";
                c = candidates.includes(was) ? was : candidates[0];
            } else {
                c = "\uFFFD";
            }
        }
        text += c;
    }
    return { text, cursor_column };
}

function is_blank(pattern) {
    for (let y = 0; y < pattern.length; ++y) {
        if (pattern[y] !== 0) {
            return false;
        }
    }
    return true;
}

// Reads frame after frame, each text row only when its pixels changed since
// the frame before: while the page is idle, only the cursor's blinking
// changes the frame, and only the cursor's row is read again.
export function make_screen_reader() {
    let last = null; // a copy of the pixels of the frame last read
    let reading = null;
    return (pixels, width, height, step) => {
        const now_words = words(pixels);
        const last_words = last && last.length === pixels.length ? words(last) : null;
        const row_words = (cell.height * width * step) / 4;
        const same = now_words && last_words
            ? (row) => equal(now_words, last_words, row * row_words, (row + 1) * row_words)
            : () => false;
        const now = read_screen(pixels, width, height, step, reading, same);
        if (now) {
            last = last?.length === pixels.length ? last : new Uint8Array(pixels.length);
            last.set(pixels);
            reading = now;
        }
        return now;
    };
}

// The bytes four at a time, for a quick comparison, where they allow it.
function words(bytes) {
    return bytes.byteOffset % 4 === 0 && bytes.length % 4 === 0
        ? new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4)
        : null;
}

function equal(a, b, from, to) {
    for (let i = from; i < to; ++i) {
        if (a[i] !== b[i]) {
            return false;
        }
    }
    return true;
}
