// SPDX-License-Identifier: MIT
// The engine's key codes, and the keys of a US keyboard that type each
// character the answer field can pass on.
export const key = { enter: 257, backspace: 259, shift: 340, ctrl: 341 };

// Characters typed without Shift, whose codes are their own, and those that
// need Shift, with the code of the key under them.
const plain = " -=[]\\;',./`";
const shifted = { "!": 49, "@": 50, "#": 51, "$": 52, "%": 53, "^": 54, "&": 55, "*": 56,
                  "(": 57, ")": 48, "_": 45, "+": 61, "{": 91, "}": 93, "|": 92, ":": 59,
                  "\"": 39, "<": 44, ">": 46, "?": 47, "~": 96 };

// The keys held together to type `c`, or null when no key of a US keyboard
// types it.
export function keys_for(c) {
    if ((c >= "0" && c <= "9") || plain.includes(c)) {
        return [c.charCodeAt(0)];
    }
    if (c >= "a" && c <= "z") {
        return [c.toUpperCase().charCodeAt(0)];
    }
    if (c >= "A" && c <= "Z") {
        return [key.shift, c.charCodeAt(0)];
    }
    return c in shifted ? [key.shift, shifted[c]] : null;
}

// The key events, [code, pressed] in the order they happen, for `strokes`:
// each stroke a list of keys pressed together, then let go in reverse.
//
// The events go to the engine with the moment each is sent, and its queue
// takes them in the order of those moments. A stroke is therefore sent as
// its events happen, each no earlier than the one before: a release stamped
// ahead of time, as the engine's own key-press helper does, would put the
// next stroke's press before it, and the engine takes no key after that.
export function key_events(strokes) {
    const events = [];
    for (const codes of strokes) {
        events.push(...codes.map((code) => [code, true]));
        events.push(...[...codes].reverse().map((code) => [code, false]));
    }
    return events;
}
