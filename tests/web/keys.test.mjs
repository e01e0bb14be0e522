// SPDX-License-Identifier: MIT
// The page's own modules in Node: what an input event in the answer field
// sends to DOS, and which byte types each character.
import assert from "node:assert/strict";
import { test } from "node:test";
import { line_edit } from "../../web/answer_line.js";
import { byte_of, characters, rows_of } from "../../web/code_page_437.js";
import { ctrl, key } from "../../web/keys.js";

const bs = key.backspace;
const codes = (text) => [...text].map((c) => c.charCodeAt(0));

test("an input event becomes the Backspaces and keys that make DOS's line the field's", () => {
    const cases = [
        { name: "one key typed", sent: "4", now: "40", keys: codes("0"), line: "40" },
        { name: "a whole answer at once", sent: "", now: "40", keys: codes("40"), line: "40" },
        { name: "a replaced tail", sent: "41", now: "40", keys: [bs, ...codes("0")], line: "40" },
        { name: "all replaced", sent: "abc", now: "12", keys: [bs, bs, bs, ...codes("12")], line: "12" },
        { name: "several deleted at once", sent: "1234", now: "1", keys: [bs, bs, bs], line: "1" },
        { name: "a character beyond ASCII goes as its code page 437 byte", sent: "", now: "4\u00e9\u00d60",
          keys: [0x34, 0x82, 0x99, 0x30], line: "4\u00e9\u00d60" },
        { name: "a character code page 437 lacks is left out", sent: "", now: "4\u20ac0\u{1F600}",
          keys: codes("40"), line: "40" },
        { name: "one taken back after a character beyond the plane", sent: "\u00e9\u00e9", now: "\u00e9",
          keys: [bs], line: "\u00e9" },
        { name: "capitals and signs as themselves", sent: "", now: "A-+~", keys: codes("A-+~"), line: "A-+~" },
        { name: "no change", sent: "5", now: "5", keys: [], line: "5" },
    ];
    for (const c of cases) {
        assert.deepEqual(line_edit(c.sent, c.now), { keys: c.keys, line: c.line }, c.name);
    }
});

test("Enter, Backspace and Ctrl with a letter are the characters DOS reads for them", () => {
    assert.deepEqual([key.enter, key.backspace, ctrl("z"), ctrl("Z"), ctrl("a")], [0x0D, 0x08, 0x1A, 0x1A, 0x01]);
});

test("each byte from 80h up types back as itself, and the screen reads as the code page shows it", () => {
    for (let code = 0x20; code < 0x100; ++code) {
        if (code !== 0x7F && code !== 0xFF) {
            assert.equal(byte_of(characters[code]), code, `${code.toString(16)}h: ${characters[code]}`);
        }
    }
    // Control characters are no keys to type: only what a printable key gives.
    assert.equal(byte_of("\u263A"), null, "the face of 01h");
    const cells = new Uint8Array(4000);
    cells.set([0x42, 0x07, 0x99, 0x1F, 0x8E, 0x70, 0x4D, 0x07], 80 * 2 * 24);
    const rows = rows_of(cells);
    assert.equal(rows.length, 25);
    assert.equal(rows[24].trimEnd(), "B\u00d6\u00c4M");
    assert.equal(rows[0], " ".repeat(80));
});
