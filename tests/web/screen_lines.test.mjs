// SPDX-License-Identifier: MIT
// What the log tells a screen reader from one reading of the screen to the
// next: each finished line once, in order; and when lines went past unseen,
// the screen as it stands, told briefly.
import assert from "node:assert/strict";
import { test } from "node:test";
import { news, summary } from "../../web/screen_lines.js";

const S = "     B\u00d6\u00c4M DUV!";
// A reading: the rows from the top, blank below them, and the cursor's row.
const screen = (lines, cursor_row) => ({
    rows: [...lines, ...Array(25 - lines.length).fill("")].map((row) => row.padEnd(80)),
    cursor_row,
});
const numbered = (from, to) => Array.from({ length: to - from }, (_, i) => `line ${from + i}`);
// What the log made of a reading: its rows, told as far as its cursor.
const told = (reading) => reading && { rows: reading.rows, finished_to: reading.cursor_row };
// What is new from one reading to the next.
const said = (before, now) => {
    const { went_past, lines } = news(told(before), now);
    return { went_past, lines };
};

test("each line is told once it is finished, in order", () => {
    const prompt = ["", "", "     Enter a number to be added to 2:"];
    const cases = [
        { name: "the first reading: the prompt, the cursor under it",
          before: null, now: screen([...prompt, "     "], 3), lines: ["Enter a number to be added to 2:"] },
        { name: "a digit typed on the cursor's row is not finished",
          before: screen([...prompt, "     "], 3), now: screen([...prompt, "     4"], 3), lines: [] },
        { name: "Enter finishes it",
          before: screen([...prompt, "     40"], 3), now: screen([...prompt, "     40", ""], 4), lines: ["40"] },
        { name: "lines that scrolled up are not told again",
          before: screen(numbered(0, 24), 24), now: screen(numbered(3, 27), 24), lines: numbered(24, 27) },
        { name: "blank rows taken as finished, filled later, are told once",
          before: screen([...prompt, "     7", "", "", "     Enter the number of times to display a message:"], 24),
          now: screen([...prompt, "     7", "", "", "     Enter the number of times to display a message:", "     1",
                       "", "", "     This program uses boam and duv to add"], 11),
          lines: ["1", "This program uses boam and duv to add"] },
        { name: "a reading caught mid-scroll, its top rows never seen again: only what follows its last lines",
          before: screen(["torn", ...numbered(0, 12)], 13), now: screen([...numbered(2, 12), ...numbered(12, 15)], 13),
          lines: numbered(12, 15) },
        { name: "rows told stay told where they scrolled to, above a cursor not seen since",
          before: screen(numbered(0, 14), 14), now: screen(numbered(2, 20), 7), lines: [] },
        { name: "and what follows them is told once the cursor shows below it",
          before: { ...screen(numbered(2, 20), 7), cursor_row: 12 }, now: screen(numbered(2, 20), 18),
          lines: numbered(14, 20) },
        { name: "a cleared screen is told afresh",
          before: screen(numbered(0, 24), 24), now: screen([...prompt, "     "], 3),
          lines: ["Enter a number to be added to 2:"] },
    ];
    for (const c of cases) {
        assert.deepEqual(said(c.before, c.now), { went_past: false, lines: c.lines }, c.name);
    }
});

test("lines that went past unseen give the screen as it stands", () => {
    const explained = ["     messages, and beep.  The results are:", ""];
    const report = ["", "", "     The sum of your number and 2 is 42!"];
    const cases = [
        { name: "a full screen of lines never seen",
          before: screen(numbered(0, 10), 10), now: screen(numbered(40, 64), 24),
          want: { went_past: true, lines: numbered(40, 64) } },
        { name: "a repeated line that goes on scrolling",
          before: screen([...numbered(0, 20), ...explained, S, S], 24), now: screen(Array(24).fill(S), 24),
          want: { went_past: true, lines: Array(24).fill(S.trim()) } },
        { name: "the same repeated line, and nothing else, is nothing new",
          before: screen(Array(24).fill(S), 24), now: screen(Array(24).fill(S), 24),
          want: { went_past: false, lines: [] } },
        { name: "after the repeated line, only what follows it",
          before: screen(Array(24).fill(S), 24), now: screen([...Array(21).fill(S), ...report], 24),
          want: { went_past: false, lines: ["The sum of your number and 2 is 42!"] } },
    ];
    for (const c of cases) {
        assert.deepEqual(said(c.before, c.now), c.want, c.name);
    }
});

test("the screen told briefly: a run of one line once, with its count", () => {
    assert.deepEqual(summary(["a", "b", "b", "b", "c", "b"]), ["a", "b (3 times)", "c", "b"]);
    // New lines: three in a row stay three, four or more are one.
    assert.deepEqual(summary(["a", "b", "b", "b", "c"], 3), ["a", "b", "b", "b", "c"]);
    assert.deepEqual(summary(["a", "b", "b", "b", "b", "c", "c"], 3), ["a", "b (4 times)", "c", "c"]);
});
