// SPDX-License-Identifier: MIT
// The answer field: what a visitor types, pastes or has suggested there goes
// to DOS as keys, and so do Enter, a Backspace in an empty field and Ctrl-Z;
// the browser's own shortcuts stay the browser's. A paste of several lines
// answers a question with each. Keys typed at the page itself, before
// anything was clicked or after a click on its text, go the same way. Run
// again starts the program over.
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

    function enter() {
        send([key.enter]);
        field.value = sent = "";
    }

    // Enter ends the line; a Backspace in an empty field and Ctrl-Z (which
    // ends the input) change nothing in the field and go as keys. Every other
    // Ctrl or Cmd with a key is the browser's: paste, copy, cut, select all,
    // find, the address bar, reload, print, tabs. Ctrl-C is copy here, not
    // DOS's break, and Ctrl-Shift-Z redo. True when the key was DOS's.
    function take_key(event) {
        const ctrl_alone = event.ctrlKey && !event.shiftKey && !event.altKey && !event.metaKey;
        if (event.key === "Enter") {
            enter();
        } else if (event.key === "Backspace" && field.value === "") {
            send([key.backspace]);
        } else if (ctrl_alone && event.key.toLowerCase() === "z") {
            send([ctrl("z")]);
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

    // A paste of several lines, which a one-line field would join with
    // spaces into one answer: each line goes as an answer with its Enter, the
    // last too, for lines copied from elsewhere are whole answers; a break
    // that ends the paste adds no empty answer. What stood after the
    // selection stays in the field. A paste of one line is the browser's.
    field.addEventListener("paste", (event) => {
        const text = event.clipboardData?.getData("text/plain") ?? "";
        if (!/[\r\n]/.test(text)) {
            return;
        }
        event.preventDefault();
        const after = field.value.slice(field.selectionEnd);
        const lines = (field.value.slice(0, field.selectionStart) + text).split(/\r\n|\r|\n/);
        if (lines.at(-1) === "") {
            lines.pop();
        }
        for (const line of lines) {
            field.value = line;
            take_the_field();
            enter();
        }
        field.value = after;
        take_the_field();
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
    // gives the focus all the same. A drag that selected the screen's text
    // leaves the focus where it was: the selection stays, for the browser's
    // copy.
    for (const type of ["pointerup", "click"]) {
        screen.addEventListener(type, () => {
            if (screen.ownerDocument.getSelection()?.isCollapsed !== false) {
                field.focus({ preventScroll: true });
            }
        }, true);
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
