// SPDX-License-Identifier: MIT
// Keys go to DOS no faster than it takes them. The engine keeps only about
// 32 key events waiting, and DOS's keyboard buffer 15 keys, so an answer
// that arrives in one piece (a paste, a suggestion) goes in groups: a few
// keys, then a wait until the engine has run on and DOS has taken them, then
// the next few. A person's typing, and a short answer, go at once. Every key
// waits for the keys before it, so nothing overtakes: not a later change of
// the field, not Enter, not Run again. Keys that come before DOS runs wait
// for it, as type-ahead does on a real machine.
import { key_events } from "./keys.js";

// At most this many keys, and key events, sent and not yet known taken.
export const group = { keys: 8, events: 16 };

export function make_key_pacer() {
    const waiting = []; // strokes, each a list of keys held together
    let engine = null; // { send_key(code, pressed), settled() }
    let sent = { keys: 0, events: 0 };
    let settling = false;

    function pump() {
        if (!engine) {
            return;
        }
        while (waiting.length > 0) {
            const events = key_events([waiting[0]]);
            if (sent.keys > 0 && (sent.keys + 1 > group.keys || sent.events + events.length > group.events)) {
                break;
            }
            waiting.shift();
            for (const [code, pressed] of events) {
                engine.send_key(code, pressed);
            }
            sent = { keys: sent.keys + 1, events: sent.events + events.length };
        }
        if (sent.keys > 0 && !settling) {
            settling = true;
            engine.settled().then(() => {
                settling = false;
                sent = { keys: 0, events: 0 };
                pump();
            });
        }
    }

    return {
        // `strokes`: each a list of key codes pressed together.
        send(strokes) {
            waiting.push(...strokes);
            pump();
        },
        // The engine, once DOS runs: `send_key(code, pressed)` gives it one
        // event, and `settled()` resolves once it has taken what was sent.
        start(send_key, settled) {
            engine = { send_key, settled };
            pump();
        },
        waiting: () => waiting.length,
    };
}
