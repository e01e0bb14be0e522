// SPDX-License-Identifier: MIT
// The answer field holds the line as DOS has it, up to its Enter. What one
// input event did to the field (a key, a paste, a keyboard's suggestion, an
// autocorrection, a cut) becomes the keys that make DOS's line the same: a
// Backspace for each character taken back from the end, then each new
// character. A character that code page 437 does not have is left out of
// the line.
import { key, key_of } from "./keys.js";

export function line_edit(sent, now) {
    const had = [...sent];
    const has = [...now];
    let same = 0;
    while (same < had.length && same < has.length && had[same] === has[same]) {
        ++same;
    }
    const keys = Array(had.length - same).fill(key.backspace);
    let line = has.slice(0, same).join("");
    for (const c of has.slice(same)) {
        const code = key_of(c);
        if (code !== null) {
            keys.push(code);
            line += c;
        }
    }
    return { keys, line };
}
