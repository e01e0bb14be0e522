// Starts BOAM.COM in the DOS engine as soon as the page loads, draws its
// screen on the canvas and as text, plays its sound, and lets a visitor
// answer it from any device: a phone's on-screen keyboard, a paste or a
// physical keyboard types into the answer field, whose changes go to DOS as
// key presses. Everything the engine needs is served from this folder.
import { line_edit } from "./answer_line.js";
import { make_bell_ear } from "./bell.js";
import { key, key_events, keys_for } from "./keys.js";
import { load_dos } from "./loader.js";
import { make_screen_view } from "./screen_view.js";
import { make_speaker } from "./speaker.js";

// The DOS machine: a clear screen, then the program, straight from drive C.
// AGAIN.BAT runs it once more from the DOS prompt.
const dosbox_conf = `[cpu]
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
const canvas = document.getElementById("screen");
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

// The engine's frames: onto the canvas, and into the text view. The engine
// sends a frame only when the screen changed, and draws it while DOS goes on
// writing, so a frame caught while the screen scrolls can be torn. The text
// view follows at most every quarter second while frames keep coming; the
// log waits for the screen to rest, a tenth of a second without a frame.
const read_every_ms = 250;
const rest_ms = 100;

function show_frames(commands) {
    const view = make_screen_view({ text: document.getElementById("screen-text"),
                                    log: document.getElementById("dos-log"), frame: screen });
    const context = canvas.getContext("2d");
    let image = null;
    let drawing = false;
    let rest_timer = 0;
    let last_read = 0;
    let latest_rgb = null; // the engine's one frame buffer, updated in place

    function pixels() {
        const width = commands.width();
        const height = commands.height();
        return latest_rgb && width > 0 && height > 0 ? { rgb: latest_rgb, width, height } : null;
    }

    function draw() {
        drawing = false;
        const frame = pixels();
        if (!frame) {
            return;
        }
        if (image?.width !== frame.width || image?.height !== frame.height) {
            canvas.width = frame.width;
            canvas.height = frame.height;
            image = context.createImageData(frame.width, frame.height);
            image.data.fill(255);
        }
        const rgba = image.data;
        for (let from = 0, to = 0; to < rgba.length; from += 3, to += 4) {
            rgba[to] = frame.rgb[from];
            rgba[to + 1] = frame.rgb[from + 1];
            rgba[to + 2] = frame.rgb[from + 2];
        }
        context.putImageData(image, 0, 0);
    }

    function read(at_rest, all_written = false) {
        const frame = pixels();
        if (frame) {
            last_read = performance.now();
            view.frame(frame.rgb, frame.width, frame.height, at_rest, all_written);
        }
    }

    commands.events().onFrame((rgb) => {
        latest_rgb = rgb;
        if (!drawing) {
            drawing = true;
            requestAnimationFrame(draw);
        }
        clearTimeout(rest_timer);
        rest_timer = setTimeout(() => read(true), rest_ms);
        if (performance.now() - last_read > read_every_ms) {
            read(false);
        }
    });
    // The bell rings between two pieces of text: the log catches up with the
    // screen before it tells of the bell. DOS waits while the bell sounds, so
    // the screen holds still then.
    return {
        bell() {
            clearTimeout(rest_timer);
            read(true, true);
            view.bell();
        },
    };
}

// The engine's sound: played where the browser lets it, and each ring of the
// bell told in the text view.
function hear_the_sound(commands, screen_view) {
    const speaker = make_speaker(() => commands.soundFrequency());
    const ear = make_bell_ear();
    commands.events().onSoundPush((samples) => {
        speaker.play(samples);
        if (ear(samples, performance.now())) {
            screen_view.bell();
        }
    });
    window.boamSpeaker = speaker;
}

// Until DOS runs, the screen tells how far loading has come, or what failed
// and a way to try again: never a black box that waits for ever.
const status = {
    box: document.getElementById("dos-status"),
    text: document.getElementById("loading-text"),
    bar: document.getElementById("loading"),
    failure: document.getElementById("failure"),
    retry: document.getElementById("retry"),
};
const kilobytes = (bytes) => Math.round(bytes / 1024).toLocaleString("en");

function show_progress(loaded, total) {
    status.bar.max = total;
    status.bar.value = loaded;
    status.text.textContent = `Loading DOS… ${kilobytes(loaded)} of ${kilobytes(total)} KB`;
}

function show_failure(error) {
    status.text.hidden = status.bar.hidden = true;
    status.failure.textContent = `DOS could not be started: ${error.message}. ` +
                                 "Check the connection, then try again.";
    status.failure.hidden = status.retry.hidden = false;
}

async function start() {
    status.box.hidden = false;
    status.text.hidden = status.bar.hidden = false;
    status.failure.hidden = status.retry.hidden = true;
    status.text.textContent = "Loading DOS…";
    status.bar.removeAttribute("value");
    try {
        const files = JSON.parse(document.getElementById("dos-files").textContent);
        const dos = await load_dos(files, show_progress);
        if (typeof emulators !== "object") {
            throw new Error("the DOS engine's script (engine/emulators.js) could not be loaded");
        }
        // The engine takes its compiled code from this cache, and the script of
        // its worker from the address it is given: both are here already.
        window.compiled.WDOSBOX = Promise.resolve({ wasmModule: dos.wasm_module });
        emulators.pathPrefix = "";
        emulators.wdosboxJs = dos.worker_url;
        // Kept on window for the page's tests, under a name of our own.
        commands = window.boamCommands = await emulators.dosboxWorker([
            { dosboxConf: dosbox_conf, jsdosConf: { version: "8" } },
            { path: "BOAM.COM", contents: dos.program },
            { path: "AGAIN.BAT", contents: new TextEncoder().encode(again_bat) },
        ]);
    } catch (error) {
        show_failure(error);
        return;
    }
    status.box.hidden = true;
    hear_the_sound(commands, show_frames(commands));
    watch_the_program();
}

status.retry.addEventListener("click", start);
start();

// The text view, shown under the canvas for everyone who asks for it.
const as_text = document.getElementById("as-text");
as_text.addEventListener("change", () => {
    document.getElementById("screen-as-text").classList.toggle("shown", as_text.checked);
    document.getElementById("screen-text-name").classList.toggle("shown", as_text.checked);
});
watch_the_program();
