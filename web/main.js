// SPDX-License-Identifier: MIT
// Starts BOAM.COM in the DOS engine as soon as the page loads: its screen on
// the canvas and as text, its sound, and the answer field's keys. Everything
// the engine needs is served from this folder.
import { take_answers } from "./answer_field.js";
import { make_bell_ear } from "./bell.js";
import { show_frames } from "./frames.js";
import { make_key_pacer } from "./key_pacer.js";
import { load_dos } from "./loader.js";
import { on_retry, page_failed, show_failure, show_loading, show_progress, show_running } from "./loading_status.js";
import { keep_for_offline } from "./offline.js";
import { make_speaker } from "./speaker.js";

// The DOS machine: a clear screen, then the program, straight from drive C.
// AGAIN.BAT runs it once more from the DOS prompt. The machine has only what
// BOAM.COM uses, the screen, the keyboard and the PC speaker, and a megabyte
// of memory: each device and megabyte more costs time at every start.
const dosbox_conf = `[dosbox]
memsize=1
[cpu]
cycles=auto
[dos]
xms=false
ems=false
umb=false
[speaker]
tandy=off
disney=false
[sblaster]
sbtype=none
oplmode=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[autoexec]
@echo off
mount c .
c:
cls
BOAM.COM
`;
const again_bat = "@echo off\r\ncls\r\nBOAM.COM\r\n";

const element = (id) => document.getElementById(id);
const again = element("again");
let commands = null;

// With a mouse and a keyboard the answer field has the focus from the start,
// so that a screen reader starts there, where the dialogue is, in the mode
// that passes keys on, rather than reading the page aloud: a Tab to the
// field while it read took the focus back to where its reading stopped, and
// the first key typed was said as leaving that place. On a touch screen the
// field waits for a tap, which brings up the on-screen keyboard.
if (matchMedia("(pointer: fine)").matches) {
    element("answer").focus({ preventScroll: true });
}

const keys = make_key_pacer();
let dos_screen = null; // the DOS screen on the canvas and as text, once DOS runs
// Before Run again clears the screen, all on it is told.
take_answers({ field: element("answer"), again, screen: element("dos"), before_again: () => dos_screen?.flush() },
             keys.send);

// The engine has taken the keys sent so far once it has drawn two frames
// since, or, while the screen does not change, after a few ticks of its
// clock.
function engine_settled(commands) {
    let frames = 0;
    let waiting = [];
    commands.events().onFrame(() => {
        ++frames;
        waiting = waiting.filter((w) => (frames >= w.frames ? (w.resolve(), false) : true));
    });
    return () => new Promise((resolve) => {
        waiting.push({ frames: frames + 2, resolve });
        setTimeout(resolve, 60);
    });
}

async function watch_the_program() {
    let running = false;
    for (;;) {
        const now = (await commands.getRunningProgram()).includes("BOAM");
        if (running && !now) {
            dos_screen.ended(() => (again.hidden = false));
        }
        running = now;
        await new Promise((resolve) => setTimeout(resolve, 300));
    }
}

// The engine's sound: played where the browser lets it, and each ring of the
// bell told in the text view.
function hear_the_sound(commands, screen_view) {
    const speaker = make_speaker(() => commands.soundFrequency());
    const ear = make_bell_ear();
    commands.events().onSoundPush((samples) => {
        speaker.play(samples);
        if (ear(samples, commands.soundFrequency())) {
            screen_view.bell();
        }
    });
    window.boamSpeaker = speaker; // for the page's tests, as boamCommands
}

async function start() {
    show_loading();
    try {
        const files = JSON.parse(element("dos-files").textContent);
        const dos = await load_dos(files, show_progress);
        performance.mark("engine's files in");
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
        performance.mark("DOS machine started");
    } catch (error) {
        show_failure(error);
        return;
    }
    show_running();
    dos_screen = show_frames(commands, { canvas: element("screen"), screen: element("dos"),
                                         text: element("screen-text"), log: element("dos-log") });
    hear_the_sound(commands, dos_screen);
    keys.start((code, pressed) => commands.sendKeyEvent(code, pressed), engine_settled(commands));
    watch_the_program();
    // For the page's tests, as boamCommands: resolves once the host has been
    // asked for the worker, where the page had none of its own.
    window.boamKept = keep_for_offline();
}

// Where a file of the page could not load, the page says so and DOS waits.
if (!page_failed()) {
    on_retry(start);
    start();
}

// The text view, shown under the canvas for everyone who asks for it. Shown,
// it takes the keyboard's focus, so that a keyboard alone can scroll its 80
// columns on a narrow screen; unseen, it stays out of the way of Tab.
const as_text = element("as-text");
as_text.addEventListener("change", () => {
    element("screen-as-text").classList.toggle("shown", as_text.checked);
    element("screen-text-name").classList.toggle("shown", as_text.checked);
    element("screen-text").tabIndex = as_text.checked ? 0 : -1;
});
