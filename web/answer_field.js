// The answer field: what a visitor types, pastes or has suggested there goes
// to DOS as key presses, and so do Enter, a Backspace in an empty field and
// Ctrl with a letter. Run again types AGAIN at the DOS prompt.
import { line_edit } from "./answer_line.js";
import { key, key_events, keys_for } from "./keys.js";

// `send_key(code, pressed)`: the engine's, once it runs.
export function take_answers({ field, again, screen }, send_key) {
    // Every key that reaches DOS goes this way, one stroke after another.
    function send(strokes) {
        for (const [code, pressed] of key_events(strokes)) {
            send_key(code, pressed);
        }
    }

    // The field holds the line as DOS has it, up to its Enter.
    let sent = "";
    field.addEventListener("input", () => {
        const edit = line_edit(sent, field.value);
        send(edit.strokes);
        sent = edit.line;
        if (field.value !== sent) {
            field.value = sent;
        }
    });

    // Enter ends the line; a Backspace in an empty field and Ctrl with a letter
    // (Ctrl-Z ends the input) change nothing in the field and go as keys.
    field.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
            event.preventDefault();
            send([[key.enter]]);
            field.value = sent = "";
        } else if (event.key === "Backspace" && field.value === "") {
            send([[key.backspace]]);
        } else if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
            event.preventDefault();
            send([[key.ctrl, event.key.toUpperCase().charCodeAt(0)]]);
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
        again.hidden = true;
        field.value = sent = "";
        field.focus();
        send([...[..."again"].map(keys_for), [key.enter]]);
    });
}
