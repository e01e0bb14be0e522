// SPDX-License-Identifier: MIT
// The answer field: what a visitor types, pastes or has suggested there goes
// to DOS as key presses, and so do Enter, a Backspace in an empty field and
// Ctrl with a letter. Keys typed at the page itself, before anything was
// clicked or after a click on its text, go the same way. Run again types
// AGAIN at the DOS prompt.
import { line_edit } from "./answer_line.js";
import { key, keys_for } from "./keys.js";

// `send(strokes)`: the strokes to DOS, in order, each a list of keys held
// together; `before_again()` runs as Run again is clicked.
export function take_answers({ field, again, screen, before_again }, send) {
    // The field holds the line as DOS has it, up to its Enter.
    let sent = "";
    function take_the_field() {
        const edit = line_edit(sent, field.value);
        send(edit.strokes);
        sent = edit.line;
        if (field.value !== sent) {
            field.value = sent;
        }
    }
    field.addEventListener("input", take_the_field);

    // Enter ends the line; a Backspace in an empty field and Ctrl with a letter
    // (Ctrl-Z ends the input) change nothing in the field and go as keys.
    // True when the key was DOS's.
    function take_key(event) {
        if (event.key === "Enter") {
            send([[key.enter]]);
            field.value = sent = "";
        } else if (event.key === "Backspace" && field.value === "") {
            send([[key.backspace]]);
        } else if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
            send([[key.ctrl, event.key.toUpperCase().charCodeAt(0)]]);
        } else {
            return false;
        }
        return true;
    }
    field.addEventListener("keydown", (event) => {
        if (take_key(event) && event.key !== "Backspace") {
            event.preventDefault();
        }
    });

    // A key typed while nothing on the page has the focus (none of its
    // controls: the field, the switch, the links, Run again) is the field's:
    // a character goes on the end of its line, Enter and Backspace as in the
    // field. The field takes the focus, so the keys after it go there. Ctrl
    // with a letter stays the browser's here, for copying the page's text.
    document.addEventListener("keydown", (event) => {
        const nothing_focused = event.target === document.body || event.target === document.documentElement;
        if (!nothing_focused || event.altKey || event.metaKey || event.ctrlKey || event.isComposing) {
            return;
        }
        const character = event.key.length === 1;
        if (!character && event.key !== "Enter" && event.key !== "Backspace") {
            return;
        }
        event.preventDefault();
        field.focus({ preventScroll: true });
        if (character) {
            field.value += event.key;
            take_the_field();
        } else if (event.key === "Backspace" && field.value !== "") {
            field.value = field.value.slice(0, -1);
            take_the_field();
        } else {
            take_key(event);
        }
    });

    // A tap on the screen brings up the phone's keyboard; a click does the same
    // with a physical one, whose keys then reach DOS through the field.
    for (const type of ["pointerup", "click"]) {
        screen.addEventListener(type, () => field.focus(), true);
    }

    // Run again, once BOAM.COM has ended: at the DOS prompt it types AGAIN, whose
    // batch file clears the screen and starts the program. The engine stays
    // loaded.
    again.addEventListener("click", () => {
        before_again();
        again.hidden = true;
        field.value = sent = "";
        field.focus();
        send([...[..."again"].map(keys_for), [key.enter]]);
    });
}
