// SPDX-License-Identifier: MIT
// How the page reads the DOS screen: the font table is the engine's own, every
// glyph reads back as its character, and the blinking cursor changes nothing.
import assert from "node:assert/strict";
import fs from "node:fs";
import { before, test } from "node:test";
import { characters } from "../../web/screen_font.js";
import { make_screen_reader, read_screen } from "../../web/screen_text.js";
import { frames_of_the_grid, make_table, table_path } from "./screen_font.mjs";

const chars = [...characters];
let frames;

before(async () => {
    frames = await frames_of_the_grid();
});

test("web/screen_font.js is what the engine draws today", () => {
    assert.equal(make_table(frames), fs.readFileSync(table_path, "utf8"),
                 "make the table again: node tests/web/screen_font.mjs");
});

// FONTGRID.COM's screen: code n in cell n, the cursor at row 10, column 0.
function grid_rows() {
    const cells = Array.from({ length: 25 * 80 }, (_, n) => (n < 256 ? chars[n] : " "));
    return Array.from({ length: 25 }, (_, row) => cells.slice(row * 80, row * 80 + 80).join(""));
}

test("every code reads as its character, with the cursor shown and hidden", () => {
    assert.ok(frames.length >= 2);
    for (const frame of frames) {
        const screen = read_screen(frame.rgb, frame.width, 400, 3);
        assert.deepEqual(screen.rows, grid_rows());
        if (screen.cursor) {
            assert.deepEqual(screen.cursor, { row: 10, column: 0 });
        }
    }
    assert.ok(frames.some((f) => read_screen(f.rgb, f.width, 400, 3).cursor), "a frame shows the cursor");
});

// The cursor drawn over a cell of the grid, as the engine draws it: its rows
// lit across the cell.
function with_cursor_on(frame, code, rows) {
    const rgb = Uint8Array.from(frame.rgb);
    const [row, column] = [Math.floor(code / 80), code % 80];
    for (const y of rows) {
        const start = ((row * 16 + y) * frame.width + column * 8) * 3;
        rgb.fill(170, start, start + 8 * 3);
    }
    return rgb;
}

test("under the cursor a character keeps its reading, where the cursor hides what tells it from another", async () => {
    const { cursor_rows } = await import("../../web/screen_font.js");
    // The grid as it shows with the engine's own cursor blinked off.
    const frame = frames.find((f) => !read_screen(f.rgb, f.width, 400, 3).cursor);
    const g = 0x67;
    const rgb = with_cursor_on(frame, g, cursor_rows);
    const plain = read_screen(frame.rgb, frame.width, 400, 3);
    const cases = [
        { name: "after a reading that had g", previous: plain, want: "g" },
        { name: "after a reading that had q there",
          previous: { rows: plain.rows.map((r, i) => (i === 1 ? r.slice(0, 23) + "q" + r.slice(24) : r)) },
          want: "q" },
        { name: "with no reading before", previous: null, want: "g" },
    ];
    for (const c of cases) {
        const screen = read_screen(rgb, frame.width, 400, 3, c.previous);
        assert.equal(screen.rows[1][23], c.want, c.name);
        assert.deepEqual(screen.cursor, { row: 1, column: 23 }, c.name);
    }
});

test("a frame of another size is not read", () => {
    assert.equal(read_screen(new Uint8Array(720 * 400 * 3), 720, 400, 3), null);
});

test("frame after frame, the rows that did not change read as before, and the cursor follows its blinking", () => {
    const shown = frames.find((f) => read_screen(f.rgb, f.width, 400, 3).cursor);
    const hidden = frames.find((f) => !read_screen(f.rgb, f.width, 400, 3).cursor);
    const read = make_screen_reader();
    for (const [frame, cursor] of [[hidden, null], [shown, { row: 10, column: 0 }], [hidden, null],
                                   [shown, { row: 10, column: 0 }]]) {
        const screen = read(Uint8Array.from(frame.rgb), frame.width, 400, 3);
        assert.deepEqual(screen, { rows: grid_rows(), cursor });
    }
});
