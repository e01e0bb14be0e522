// SPDX-License-Identifier: MIT
// Starts BOAM.COM on the page's own DOS machine as soon as the page loads:
// its screen drawn from text memory and given as text, its bell, and the
// answer field's keys. Everything the machine needs is served from this
// folder.
import { take_answers } from "./answer_field.js";
import { show_the_screen } from "./dos_screen.js";
import { load_dos } from "./loader.js";
import { on_retry, page_failed, show_failure, show_loading, show_progress, show_running } from "./loading_status.js";
import { start_machine } from "./machine.js";
import { chosen_model, on_model_chosen } from "./model_choice.js";
import { keep_for_offline } from "./offline.js";
import { make_speaker } from "./speaker.js";

const element = (id) => document.getElementById(id);
const again = element("again");

// With a mouse and a keyboard the answer field has the focus from the start,
// so that a screen reader starts there, where the dialogue is, in the mode
// that passes keys on, rather than reading the page aloud: a Tab to the
// field while it read took the focus back to where its reading stopped, and
// the first key typed was said as leaving that place. On a touch screen the
// field waits for a tap, which brings up the on-screen keyboard.
if (matchMedia("(pointer: fine)").matches) {
    element("answer").focus({ preventScroll: true });
}

let machine = null;
// Keys typed while DOS is still starting wait for it, as type-ahead does.
const typed_ahead = [];
take_answers({ field: element("answer"), again, screen: element("dos"), run_again: () => machine?.again() },
             (keys) => (machine ? machine.put(keys) : typed_ahead.push(...keys)));

// The processor BOAM.COM runs on: a choice starts it over on that one.
const model = element("model");
on_model_chosen({ select: model, field: element("answer"), again }, (chosen) => machine?.again(chosen));

const speaker = make_speaker();
window.boamSpeaker = speaker; // for the page's tests, as boamMachine
const dos_screen = show_the_screen({ screen: element("screen"), cursor: element("cursor"), frame: element("dos"),
                                     text: element("screen-text"), log: element("dos-log") }, speaker);
dos_screen.on_end(() => (again.hidden = false));

async function start() {
    show_loading();
    try {
        // Begun by the page's first module (dos_first.js) as the page came
        // in; a Try again loads anew.
        const dos = await (window.boamDos?.take(show_progress) ??
                           load_dos(JSON.parse(element("dos-files").textContent), show_progress));
        performance.mark("machine's files in");
        show_running();
        // Kept on window for the page's tests, under a name of our own.
        machine = window.boamMachine = await start_machine(dos.module, dos.program, dos_screen.on_slice,
                                                          { model: chosen_model(model) });
        performance.mark("DOS machine started");
    } catch (error) {
        show_failure(error);
        return;
    }
    machine.put(typed_ahead.splice(0));
    // The worker is registered once the first frame of DOS is drawn: its
    // registration takes the page's thread a while, which on a slow phone
    // held the first question back. A tab that draws no frames, as one in
    // the background, registers it a second on.
    const drawn = new Promise((resolve) => {
        requestAnimationFrame(() => setTimeout(resolve));
        setTimeout(resolve, 1000);
    });
    // For the page's tests, as boamMachine: resolves once the worker has
    // kept the build or refused it, where the page had none of its own.
    window.boamKept = drawn.then(keep_for_offline).then((why) => {
        if (why) {
            element("offline-note").textContent = `This page will not work offline: ${why}.`;
            element("offline-note").hidden = false;
        }
    });
}

// Where a file of the page could not load, the page says so and DOS waits.
if (!page_failed()) {
    on_retry(start);
    start();
}

// The text view, shown under the screen for everyone who asks for it. Shown,
// it takes the keyboard's focus, so that a keyboard alone can scroll its 80
// columns on a narrow screen; unseen, it stays out of the way of Tab.
const as_text = element("as-text");
as_text.addEventListener("change", () => {
    element("screen-as-text").classList.toggle("shown", as_text.checked);
    element("screen-text-name").classList.toggle("shown", as_text.checked);
    element("screen-text").tabIndex = as_text.checked ? 0 : -1;
});
