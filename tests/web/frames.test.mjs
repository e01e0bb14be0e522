// The engine's frames into the log, in Node, with a stand-in engine: the log
// tells the screen once it rests, by the clock and in DOS's own time, which
// the engine's sound keeps; so a frame torn as the screen scrolled, the
// engine held up after it, tells nothing, and the whole frame after it tells
// each line once.
import assert from "node:assert/strict";
import { beforeEach, test } from "node:test";
import { show_frames } from "../../web/frames.js";
import { cell, characters, cursor_rows, glyphs } from "../../web/screen_font.js";
import { end_said } from "../../web/screen_view.js";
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
// Its end, scrolled up by two rows; and a frame drawn while it scrolled, its
// upper rows from when the screen had moved up one row, its lower rows from
// after the second, a row missing where they meet.
const scrolled = dialogue.slice(2);
const prompt_row = scrolled.length - 1;
const torn_at = (row) => [...dialogue.slice(1, 1 + row), ...dialogue.slice(2 + row)];
const lines_of = (rows) => rows.filter(Boolean).map((line) => line.trim());

const font = Uint8Array.from(atob(glyphs), (c) => c.charCodeAt(0));
const codes = new Map([...characters].map((c, code) => [c, code]));

// The engine's RGB frame of `rows`, drawn with its own font, the cursor at
// the start of `cursor_row`.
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

// A stand-in for the engine, its frames and its sound sent by the test, and
// the page's screen around it; time passes by the mock clock.
function engine(t) {
    const consumers = { frame: [], sound: [] };
    const commands = {
        events: () => ({ onFrame: (f) => consumers.frame.push(f), onSoundPush: (f) => consumers.sound.push(f) }),
        width: () => 640,
        height: () => 400,
        soundFrequency: () => 44100,
    };
    const canvas = {
        getContext: () => ({
            createImageData: (width, height) => ({ width, height, data: new Uint8ClampedArray(width * height * 4) }),
            putImageData() {},
        }),
    };
    const log = fake_log();
    const screen = show_frames(commands, { canvas, screen: null, text: { textContent: "" }, log });
    return {
        screen,
        frame: (rows, cursor_row) => consumers.frame.forEach((f) => f(frame_of(rows, cursor_row))),
        // `ms` of DOS's time, its sound sent in blocks of 12 ms, as the engine does.
        run(ms) {
            for (let at = 0; at < ms; at += 12) {
                consumers.sound.forEach((f) => f(new Float32Array(529)));
                t.mock.timers.tick(12);
            }
        },
        // `ms` with nothing from the engine; the mock clock moves in steps,
        // for it runs what falls due within a tick at the tick's end.
        wait(ms) {
            for (let at = 0; at < ms; at += 10) {
                t.mock.timers.tick(10);
            }
        },
        told: () => log.said.flatMap((entry) => entry.split("\n")),
    };
}

beforeEach((t) => {
    t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
    Object.defineProperty(globalThis, "performance", { value: { now: () => Date.now() }, configurable: true });
    globalThis.requestAnimationFrame = (f) => setTimeout(f, 16);
});

test("a frame torn as the screen scrolled, the engine held up after it, tells nothing; the next tells each line once",
     (t) => {
    for (let row = 1; row < prompt_row; ++row) {
        const dos = engine(t);
        dos.frame(dialogue.slice(0, 14), 14);
        dos.run(300);
        dos.frame(torn_at(row), prompt_row);
        dos.wait(500); // the engine's thread held up: no frame, no sound
        dos.frame(scrolled, prompt_row);
        dos.run(500);
        assert.deepEqual(dos.told(), lines_of(dialogue.slice(0, -1)), `torn at row ${row}`);
    }
});

test("the screen rests by the clock where the engine sends no sound, or its sound has stopped", (t) => {
    const quiet = engine(t);
    quiet.frame(dialogue.slice(0, 4), 4);
    quiet.wait(400);
    assert.deepEqual(quiet.told(), lines_of(dialogue.slice(0, 4)));
    const stopped = engine(t);
    stopped.run(100);
    stopped.frame(scrolled, prompt_row);
    stopped.wait(1500);
    assert.deepEqual(stopped.told(), [], "a short hold-up is waited out");
    stopped.wait(1000);
    assert.deepEqual(stopped.told(), lines_of(scrolled.slice(0, -1)));
    stopped.screen.ended(() => {});
    stopped.wait(500);
    assert.equal(stopped.told().at(-1), end_said);
});
