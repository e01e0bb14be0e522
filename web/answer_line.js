// SPDX-License-Identifier: MIT
// The answer field holds the line as DOS has it, up to its Enter. What one
// input event did to the field (a key, a paste, a keyboard's suggestion, an
// autocorrection, a cut) becomes the strokes that make DOS's line the same:
// a Backspace for each character taken back from the end, then the keys of
// each new character. A character no key types is left out of the line.
import { key, keys_for } from "./keys.js";

export function line_edit(sent, now) {
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) {
        ++same;
    }
    const strokes = Array(sent.length - same).fill([key.backspace]);
    let line = now.slice(0, same);
    for (const c of now.slice(same)) {
        const codes = keys_for(c);
        if (codes) {
            strokes.push(codes);
            line += c;
        }
    }
    return { strokes, line };
}
