// SPDX-License-Identifier: MIT
// The DOS screen as text and its log, in Node, fed the rows of text memory
// and the cursor's row: each line told once, in order, the bell where it
// rang and the end last, however the readings fall.
import assert from "node:assert/strict";
import { test } from "node:test";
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

// The screen of `rows`, blank below them, as text memory gives it.
const screen_of = (rows) => [...rows, ...Array(25 - rows.length).fill("")].map((row) => row.padEnd(80));

test("lines that scroll between two readings are told once, after the bell, before the end", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    const { log, view } = view_on_a_fake_log();
    const show = (rows, cursor_row, at_rest) => {
        view.screen(screen_of(rows), cursor_row, at_rest);
        t.mock.timers.tick(300);
    };
    show(dialogue.slice(0, 3), 3, true);
    show(dialogue.slice(0, 7), 7, true);
    // The answer and the explanation, the program running on; then the bell.
    show(dialogue.slice(0, 14), 14, false);
    view.bell();
    t.mock.timers.tick(300);
    // The rest of the dialogue in one reading, the screen scrolled.
    show(scrolled, prompt_row, true);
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
            view.screen(screen_of(rows), cursor_row, true);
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
            view.screen(screen_of(rows), rows.length, true);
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
