// SPDX-License-Identifier: MIT
// The page's own modules in Node: what an input event in the answer field
// sends to DOS, the order of the key events, and their pace.
import assert from "node:assert/strict";
import { test } from "node:test";
import { line_edit } from "../../web/answer_line.js";
import { group, make_key_pacer } from "../../web/key_pacer.js";
import { key, key_events, keys_for } from "../../web/keys.js";

const bs = [key.backspace];
const codes = (text) => [...text].map(keys_for);

test("an input event becomes the Backspaces and keys that make DOS's line the field's", () => {
    const cases = [
        { name: "one key typed", sent: "4", now: "40", strokes: codes("0"), line: "40" },
        { name: "a whole answer at once", sent: "", now: "40", strokes: codes("40"), line: "40" },
        { name: "a replaced tail", sent: "41", now: "40", strokes: [bs, ...codes("0")], line: "40" },
        { name: "all replaced", sent: "abc", now: "12", strokes: [bs, bs, bs, ...codes("12")], line: "12" },
        { name: "several deleted at once", sent: "1234", now: "1", strokes: [bs, bs, bs], line: "1" },
        { name: "a character no key types is left out", sent: "", now: "4\u00e90", strokes: codes("40"), line: "40" },
        { name: "capitals and signs need Shift", sent: "", now: "A-+",
          strokes: [[key.shift, 65], [45], [key.shift, 61]], line: "A-+" },
        { name: "no change", sent: "5", now: "5", strokes: [], line: "5" },
    ];
    for (const c of cases) {
        assert.deepEqual(line_edit(c.sent, c.now), { strokes: c.strokes, line: c.line }, c.name);
    }
});

test("each stroke is pressed and let go before the next, the keys held together let go in reverse", () => {
    assert.deepEqual(key_events([[52], [52], [key.shift, 65]]), [
        [52, true], [52, false],
        [52, true], [52, false],
        [key.shift, true], [65, true], [65, false], [key.shift, false],
    ]);
});

// The pacer against an engine whose settling the test controls: what went
// out between two settlings is what was waiting at once.
function paced_engine() {
    const engine = { events: [], groups: [[]], settle: null };
    engine.send_key = (code, pressed) => {
        engine.events.push([code, pressed]);
        engine.groups.at(-1).push([code, pressed]);
    };
    engine.settled = () => new Promise((resolve) => {
        engine.settle = () => {
            engine.settle = null;
            engine.groups.push([]);
            resolve();
        };
    });
    engine.settle_all = async () => {
        while (engine.settle) {
            engine.settle();
            await new Promise((resolve) => setImmediate(resolve));
        }
    };
    return engine;
}

test("keys go to DOS in groups it can hold, in order, a short answer at once", async () => {
    const keys = make_key_pacer();
    const engine = paced_engine();
    keys.start(engine.send_key, engine.settled);

    keys.send(codes("40"));
    assert.deepEqual(engine.events, key_events(codes("40")), "a short answer goes at once");
    await engine.settle_all();

    engine.events.length = 0;
    engine.groups = [[]];
    const long = "Boam & DUV: 40+2=42! ".repeat(15);
    keys.send(codes(long));
    keys.send([[key.enter]]);
    await engine.settle_all();
    assert.deepEqual(engine.events, key_events([...codes(long), [key.enter]]), "every key, in order, Enter last");
    for (const sent of engine.groups) {
        const presses = sent.filter(([code, pressed]) => pressed && code !== key.shift).length;
        assert.ok(presses <= group.keys && sent.length <= group.events, `${presses} keys, ${sent.length} events at once`);
    }
});

test("keys typed before DOS runs wait for it, then go first", async () => {
    const keys = make_key_pacer();
    const engine = paced_engine();
    keys.send(codes("12"));
    keys.send([[key.enter]]);
    assert.equal(keys.waiting(), 3);
    keys.start(engine.send_key, engine.settled);
    keys.send(codes("3"));
    await engine.settle_all();
    assert.deepEqual(engine.events, key_events([...codes("12"), [key.enter], ...codes("3")]));
});
