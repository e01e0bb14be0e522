// SPDX-License-Identifier: MIT
// The dialogue as a real screen reader speaks it: Orca, in Firefox ESR or in
// Chromium (BROWSER_ENGINE), on a desktop of the test's own. A keyboard user
// brings the focus to the answer field with Tab, types each answer and
// Enter; Orca must say every line DOS writes once and in order, the bell
// between the explanation and the slogan lines, and the program's end; again
// after Run again; and a count of 500 in brief.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { end_said, went_past_said } from "../../web/screen_view.js";
import { env, guard_ms, pause, serve, until } from "./harness.mjs";
import { start_desktop } from "./orca_session.mjs";
import { first_question, second_question, told_dialogue, told_report, told_slogan } from "./page_session.mjs";

const engine = env.BROWSER_ENGINE ?? "firefox";

let server;
let desktop;
const focus = []; // what took the keyboard's focus in the page, in order

before(async () => {
    // The page notes where the focus goes, so that the test knows when Tab
    // has brought it to the answer field.
    server = await serve(env.WEB_ROOT, {
        first_module: 'document.addEventListener("focusin", (e) => fetch(`/focus?${e.target.id || e.target.tagName}`));',
        hold: (pathname, request, response) => {
            if (pathname !== "/focus") {
                return false;
            }
            focus.push(request.url.split("?")[1]);
            response.writeHead(204).end();
            return true;
        },
    });
    desktop = await start_desktop();
    await desktop.open(engine, server.url);
    await until("Orca to speak the first question", () => heard().includes("Enter a number to be added to 2:"))
        .catch((error) => {
            throw new Error(`${error.message}; Orca said ${JSON.stringify(desktop.spoken())}; ${desktop.browser_state()}`);
        });
    await desktop.point();
});

after(async () => {
    await desktop?.close();
    server?.close();
});

// What Orca has said, a line at a time: an announcement of several lines is
// one utterance.
const heard = () => said_since(0);

// Tab until `id` has the focus, as a keyboard user does: at most round the
// page's links and controls and the browser's own twice.
async function tab_until(id) {
    for (let tabs = 0; focus.at(-1) !== id; ++tabs) {
        assert.ok(tabs < 24, `Tab never reached #${id}: ${focus.join(", ")}`);
        const before = focus.length;
        await desktop.keys("Tab");
        await until("the focus to move", () => focus.length > before, 3000).catch(() => {});
    }
}

// Tab to `id`; for the answer field, Orca must then pass keys on to it, in
// focus mode. Orca switches to it by itself as the field takes the focus,
// mostly; where it did not, its Orca+A toggle does, but that may take the
// focus to where Orca's own reading stood, and then Tab goes on again.
async function tab_to(id) {
    for (let tries = 0; ; ++tries) {
        assert.ok(tries < 3, "Orca never passed keys on to the answer field");
        const from = desktop.spoken().length;
        await tab_until(id);
        if (id !== "answer") {
            return;
        }
        const mode = () => desktop.spoken().slice(from).findLast((u) => u === "Focus mode" || u === "Browse mode");
        await until("Orca to switch to focus mode", () => mode() === "Focus mode", 3000).catch(() => {});
        if (mode() !== "Focus mode" && !desktop.in_focus_mode()) {
            const toggled = desktop.spoken().length;
            await desktop.keys("Insert+a");
            await until("Orca to say its mode", () =>
                desktop.spoken().slice(toggled).some((u) => u === "Focus mode" || u === "Browse mode"), 5000);
        }
        await pause(300);
        if (focus.at(-1) === id && (mode() === "Focus mode" || desktop.in_focus_mode())) {
            return;
        }
    }
}

// What Orca said from its utterance `from` on, a line at a time; its echo
// of the keys typed is not among it.
function said_since(from) {
    return desktop.spoken().slice(from).flatMap((utterance) => utterance.split("\n").map((line) => line.trim()));
}

// Types each answer and Enter once Orca has asked its question, as a
// listener does; returns what Orca said from `from` until it said the
// program's end.
async function answer(answers, from = desktop.spoken().length) {
    for (const [i, text] of answers.entries()) {
        const question = [first_question, second_question][i];
        await until(`Orca to ask ${JSON.stringify(question)}`, () => said_since(from).includes(question))
            .catch(() => assert.fail(`Orca had not asked ${JSON.stringify(question)} before its answer:\n` +
                                     said_since(from).join("\n")));
        await desktop.type(text);
        await desktop.keys("Return");
    }
    await until("Orca to say the end", () => said_since(from).includes(end_said), guard_ms);
    return said_since(from);
}

// The lines of `said` that are lines of the dialogue, in order.
const of_the_dialogue = (said, lines) => said.filter((line) => lines.includes(line) || line.startsWith(told_slogan));

test(`orca in ${engine}: 40 and 3, every line once and in order, the bell, the end`, async () => {
    await tab_to("answer");
    // The first question came as the page started.
    const said = await answer(["40", "3"], 0);
    const want = told_dialogue("40", "3", 42, 3);
    assert.deepEqual(of_the_dialogue(said, want), want, said.join("\n"));
    // Each thing once: no place left behind as the keys go into the field,
    // and the field not said again once the dialogue has begun. While the
    // page still loads, Orca may present the page's controls around the
    // field and the field again (seen in Chromium on a busy machine), which
    // a listener hears before the first question.
    const spoken = desktop.spoken();
    assert.deepEqual(spoken.filter((u) => u.startsWith("leaving ")), [], spoken.join("\n"));
    const asked = spoken.findIndex((u) => u.includes(first_question));
    assert.ok(asked >= 0, spoken.join("\n"));
    assert.ok(spoken.slice(asked).filter((u) => u.startsWith("Type into DOS:")).length <= 1, spoken.join("\n"));
});

test(`orca in ${engine}: Run again, and a second dialogue told as the first`, async () => {
    await tab_to("again");
    const from = desktop.spoken().length;
    await desktop.keys("Return");
    await until("the first question again", () => desktop.spoken().slice(from).some((u) => u.includes("Enter a number")));
    await tab_to("answer");
    const said = await answer(["7", "2"], from);
    const want = told_dialogue("7", "2", 9, 2);
    assert.deepEqual(of_the_dialogue(said, want), want, said.join("\n"));
});

test(`orca in ${engine}: 500 slogan lines told in brief`, async () => {
    await tab_to("again");
    const from = desktop.spoken().length;
    await desktop.keys("Return");
    await until("the first question again", () => desktop.spoken().slice(from).some((u) => u.includes("Enter a number")));
    await tab_to("answer");
    const said = await answer(["40", "500"], from);
    const past = said.indexOf(went_past_said);
    assert.ok(past >= 0, `the brief form:\n${said.join("\n")}`);
    assert.ok(said.slice(past).some((line) => /^BÖÄM DUV! \(\d+ times\)$/.test(line)), said.join("\n"));
    assert.ok(said.filter((line) => line === told_slogan).length <= 3,
              `at most a few slogan lines one by one, before the brief form:\n${said.join("\n")}`);
    assert.deepEqual(said.slice(-4), [...told_report(42), end_said]);
});
