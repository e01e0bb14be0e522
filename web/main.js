// Starts BOAM.COM in the js-dos player as soon as the page loads, and lets a
// visitor answer it from any device: a phone's on-screen keyboard, a paste or
// a physical keyboard types into the answer field, whose changes go to DOS as
// key presses. Everything the player needs is served from this folder:
// pathPrefix points the player at the engine files here rather than at its
// default public address.
import { line_edit } from "./answer_line.js";
import { key, key_events, keys_for } from "./keys.js";

// The DOS machine: a clear screen, then the program, straight from drive C.
// AGAIN.BAT runs it once more from the DOS prompt.
const dosbox_conf = `[sdl]
autolock=false
[cpu]
cycles=auto
[autoexec]
@echo off
mount c .
c:
cls
BOAM.COM
`;
const again_bat = "@echo off\r\ncls\r\nBOAM.COM\r\n";

const screen = document.getElementById("dos");
const field = document.getElementById("answer");
const again = document.getElementById("again");
let commands = null;

// Every key that reaches DOS goes this way, one stroke after another.
function send(strokes) {
    for (const [code, pressed] of key_events(strokes)) {
        commands?.sendKeyEvent(code, pressed);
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

async function watch_the_program() {
    let running = false;
    for (;;) {
        const now = (await commands.getRunningProgram()).includes("BOAM");
        if (running && !now) {
            again.hidden = false;
        }
        running = now;
        await new Promise((resolve) => setTimeout(resolve, 300));
    }
}

const program = new Uint8Array(await (await fetch("BOAM.COM")).arrayBuffer());
// Kept on window for the page's tests, under names of our own: `ci` is one of
// the player's globals.
window.boamPlayer = Dos(screen, {
    pathPrefix: new URL("js-dos/emulators/", location.href).href,
    backend: "dosbox",
    backendLocked: true,
    autoStart: true,
    kiosk: true,
    dosboxConf: dosbox_conf,
    initFs: [{ path: "BOAM.COM", contents: program },
             { path: "AGAIN.BAT", contents: new TextEncoder().encode(again_bat) }],
    onEvent: (event, ci) => {
        if (event === "ci-ready") {
            commands = window.boamCommands = ci;
            watch_the_program();
        }
    },
});
