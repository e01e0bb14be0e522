// The page's own modules in Node: what an input event in the answer field
// sends to DOS, and the order of the key events.
import assert from "node:assert/strict";
import { test } from "node:test";
import { line_edit } from "../../web/answer_line.js";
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
