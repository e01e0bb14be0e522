// SPDX-License-Identifier: MIT
// The DOS screen as text and its log, in Node, fed the engine's frames drawn
// with its own font: each line told once, in order, the bell where it rang
// and the end last, though the blinking cursor is not seen for a while.
import assert from "node:assert/strict";
import { test } from "node:test";
import { cell, characters, cursor_rows, font } from "../../web/screen_font.js";
import { end_said, make_screen_view, went_past_said } from "../../web/screen_view.js";
import { fake_log } from "./fake_log.mjs";

const S = "     B\u00d6\u00c4M DUV!";
// The 40-and-3 dialogue as DOS writes it on a cleared screen, a line a row,
// the DOS prompt last.
const dialogue = ["", "", "     Enter a number to be added to 2:", "     40", "", "",
                  "     Enter the number of times to display a message:", "     3", "", "",
                  "     This program uses boam and duv to add", "     2 to an input number, and display count",
                  "     messages, and beep.  The results are:", "", S, S, S, "", "",
                  "     The sum of your number and 2 is 42!", "",
                  "     *********  The end of the boam and duv demonstration  *********", "",
                  "     This program is brought to you by  B\u00d6\u00c4M DUV!", "", "C:\\>"];
// Its end, scrolled up by two rows, the cursor at the DOS prompt.
const scrolled = dialogue.slice(2);
const prompt_row = scrolled.length - 1;
const lines_of = (rows) => rows.filter(Boolean).map((line) => line.trim());

// The screen's text view and its log, with no page around them.
function view_on_a_fake_log() {
    const log = fake_log();
    const frame = { classList: { add() {}, remove() {} }, offsetWidth: 0 };
    return { log, view: make_screen_view({ text: { textContent: "" }, log, frame }) };
}

const codes = new Map([...characters].map((c, code) => [c, code]));

// The engine's RGB frame of `rows`, drawn with its own font, the cursor at
// the start of `cursor_row`; none shown for a null one, as it blinks.
function frame_of(rows, cursor_row) {
    const width = 80 * cell.width;
    const rgb = new Uint8Array(width * 25 * cell.height * 3);
    [...rows, ...Array(25 - rows.length).fill("")].forEach((line, row) => [...line.padEnd(80)].forEach((c, column) => {
        for (let y = 0; y < cell.height; ++y) {
            const cursor = row === cursor_row && column === 0 && cursor_rows.includes(y);
            const bits = cursor ? 0xFF : font[codes.get(c) * cell.height + y];
            for (let x = 0; x < cell.width; ++x) {
                if (bits & (0x80 >> x)) {
                    const at = ((row * cell.height + y) * width + column * cell.width + x) * 3;
                    rgb.fill(170, at, at + 3);
                }
            }
        }
    }));
    return rgb;
}

test("lines that scroll while the cursor is not seen are told once, after the bell, before the end", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    const { log, view } = view_on_a_fake_log();
    const show = (rows, cursor_row, at_rest) => {
        view.frame(frame_of(rows, cursor_row), 640, 400, at_rest);
        t.mock.timers.tick(300);
    };
    show(dialogue.slice(0, 3), 3, true);
    show(dialogue.slice(0, 7), 7, true);
    // The answer and the explanation, the cursor blinking off; then the bell.
    show(dialogue.slice(0, 14), null, false);
    view.bell();
    t.mock.timers.tick(300);
    // The rest of the dialogue, the screen scrolled, the cursor still unseen.
    show(scrolled, null, true);
    view.ended();
    t.mock.timers.tick(300);
    const lines = dialogue.slice(0, -1).filter(Boolean).map((line) => line.trim());
    assert.deepEqual(log.said.flatMap((entry) => entry.split("\n")),
                     [...lines.slice(0, 7), "bell", ...lines.slice(7), end_said]);
});

// 500 slogan lines, and 65,535 for a count of -1: the screen first caught
// with 14 of them below the explanation, then full of them as often as it
// rests while they scroll, then the report. A listener hears no run of them
// one by one, from the first reading on.
for (const { count, full_screens } of [{ count: "500", full_screens: 1 }, { count: "-1", full_screens: 6 }]) {
    test(`a count of ${count} is told in brief from its first line`, (t) => {
        t.mock.timers.enable({ apis: ["setTimeout"] });
        const { log, view } = view_on_a_fake_log();
        const show = (rows, cursor_row) => {
            view.frame(frame_of(rows, cursor_row), 640, 400, true);
            t.mock.timers.tick(300);
        };
        const opening = [...dialogue.slice(0, 7), `     ${count}`, "", "", ...dialogue.slice(10, 14)];
        show(opening, opening.length);
        view.bell();
        t.mock.timers.tick(300);
        const first = [...opening, ...Array(14).fill(S)].slice(-24);
        show(first, 24);
        for (let i = 0; i < full_screens; ++i) {
            show(Array(24).fill(S), 24);
        }
        const end = [...Array(6).fill(S), ...dialogue.slice(17, -1)];
        show(end, end.length);
        view.ended();
        t.mock.timers.tick(300);
        const said = log.said.flatMap((entry) => entry.split("\n"));
        const bell = said.indexOf("bell");
        assert.deepEqual(said.slice(0, bell), lines_of(opening));
        assert.deepEqual(said.slice(bell + 1, bell + 3), [`${S.trim()} (14 times)`, went_past_said], said.join("\n"));
        assert.equal(said.filter((line) => line === S.trim()).length, 0, said.join("\n"));
        assert.deepEqual(said.slice(-4), [...lines_of(dialogue.slice(19, -1)), end_said]);
    });
}

// Slogan lines that reach the log over several readings, as on a slow
// machine: a run is heard with the count DOS wrote, however it was split,
// and three stay three lines. A question the screen rests on is heard once
// a moment has passed, though nothing more comes.
test("a run of lines is told with the count DOS wrote, in however many readings it came", (t) => {
    for (const { count, readings } of [{ count: 4, readings: [4] }, { count: 4, readings: [1, 3] },
                                       { count: 4, readings: [2, 2] }, { count: 5, readings: [1, 1, 1, 1, 1] },
                                       { count: 3, readings: [1, 2] }, { count: 3, readings: [3] }]) {
        const name = `${count} lines in readings of ${readings.join(" and ")}`;
        t.mock.timers.enable({ apis: ["setTimeout"] });
        const { log, view } = view_on_a_fake_log();
        const said = () => log.said.flatMap((entry) => entry.split("\n"));
        const show = (rows, ms = 300) => {
            view.frame(frame_of(rows, rows.length), 640, 400, true);
            t.mock.timers.tick(ms);
        };
        show(dialogue.slice(0, 3), 600);
        t.mock.timers.tick(300);
        assert.deepEqual(said(), [dialogue[2].trim()], `${name}: the first question, heard while it waits`);
        const opening = dialogue.slice(0, 14);
        show(opening);
        view.bell();
        t.mock.timers.tick(300);
        let written = 0;
        for (const lines of readings) {
            written += lines;
            show([...opening, ...Array(written).fill(S)]);
        }
        const report = [...opening, ...Array(count).fill(S), "", "", dialogue[19]];
        show(report);
        view.ended();
        t.mock.timers.tick(300);
        const heard = said();
        const runs = count > 3 ? [`${S.trim()} (${count} times)`] : Array(count).fill(S.trim());
        assert.deepEqual(heard.slice(heard.indexOf("bell") + 1), [...runs, dialogue[19].trim(), end_said],
                         `${name}:\n${heard.join("\n")}`);
        t.mock.timers.reset();
    }
});
