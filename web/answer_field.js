// SPDX-License-Identifier: MIT
// The answer field: what a visitor types, pastes or has suggested there goes
// to DOS as keys, and so do Enter, a Backspace in an empty field and Ctrl
// with a letter. Keys typed at the page itself, before anything was clicked
// or after a click on its text, go the same way. Run again starts the
// program over.
import { line_edit } from "./answer_line.js";
import { ctrl, key } from "./keys.js";

// `send(keys)`: the keys to DOS, in order, each a character code for the
// machine's key queue; `run_again()` runs as Run again is clicked.
export function take_answers({ field, again, screen, run_again }, send) {
    // The field holds the line as DOS has it, up to its Enter.
    let sent = "";
    function take_the_field() {
        const edit = line_edit(sent, field.value);
        send(edit.keys);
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
            send([key.enter]);
            field.value = sent = "";
        } else if (event.key === "Backspace" && field.value === "") {
            send([key.backspace]);
        } else if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
            send([ctrl(event.key)]);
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
        const character = [...event.key].length === 1;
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
    // with a physical one, whose keys then reach DOS through the field. A
    // touch held a moment before it lifts ends with no click: its pointerup
    // gives the focus all the same.
    for (const type of ["pointerup", "click"]) {
        screen.addEventListener(type, () => field.focus({ preventScroll: true }), true);
    }

    // Run again, once BOAM.COM has ended: the program starts over on a cleared
    // screen, on the machine the page has; the field takes the focus for its
    // answers.
    again.addEventListener("click", () => {
        again.hidden = true;
        field.value = sent = "";
        field.focus({ preventScroll: true });
        run_again();
    });
}
