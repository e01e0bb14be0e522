// SPDX-License-Identifier: MIT
// The page's dialogue in one browser engine (BROWSER_ENGINE: chromium,
// firefox or webkit): answers typed a key at a time, answers that arrive in
// the field in one piece, a Backspace, and Run again, each read back from
// text memory exactly.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, serve } from "./harness.mjs";
import { end_said, went_past_said } from "../../web/screen_view.js";
import { answer, dialogue, dialogue_rows, first_question, four_quick_runs, open_the_page, picture_of_the_screen,
         program_running, second_question, serve_the_page, slogan, sum_line, told, told_dialogue, told_entries, told_opening,
         told_report, told_slogan, told_until } from "./page_session.mjs";

const engine = env.BROWSER_ENGINE ?? "chromium";
let server;
let browser;

before(async () => {
    server = await serve_the_page();
    browser = await launch(engine);
});

after(async () => {
    await browser?.close();
    server?.close();
});

// A visit: a click on the screen unless `unclicked`, then the dialogue, and
// with `again` a second after Run again; returns the screen of each run.
async function visit(t, answers, { again, screenshot, log, unclicked } = {}) {
    const page = await open_the_page(t, browser, server);
    try {
        if (!unclicked) {
            await page.click("#dos");
        }
        return await dialogue(page, server, answers, {
            again,
            after_first: async () => {
                await log?.(page, t);
                if (screenshot) {
                    await picture_of_the_screen(page, screenshot);
                }
            },
        });
    } finally {
        await page.close();
    }
}

const forty_and_three = dialogue_rows("40", "3", 42, 3);

// The first case answers each question only once the log has told it.
const cases = [
    { name: "40 and 3 typed a key at a time, each once its question is told",
      answers: [{ asked: first_question }, { drawn: "the first question" }, "40\n", { asked: second_question },
                { drawn: "the second question" }, "3\n"] },
    { name: "40 and 3 each arriving whole, as a paste does", answers: [{ whole: "40" }, "\n", { whole: "3" }, "\n"] },
    { name: "41 replaced by 40 in one event, a Backspace and the 0 for DOS",
      answers: [{ whole: "41" }, { replace: "40" }, "\n", "3\n"] },
    { name: "Enter pressed a second after a whole answer",
      answers: [{ whole: "40" }, { wait: 1000 }, "\n", "3\n"] },
    { name: "a wrong digit taken back with Backspace", answers: ["40\n", "35\b\n"] },
    { name: "keys typed before anything was clicked, then after a click on the page's heading",
      answers: ["40\n", { click: "h1" }, "3\n"], unclicked: true },
    { name: "an answer that starts as the one before did", answers: ["40\n", "4\n"],
      want: dialogue_rows("40", "4", 42, 4) },
];

// The log of the first dialogue: every line once, in order, and the bell
// where it rang; and the sound, where the browser plays it.
async function told_in_order(page, t) {
    const entries = await told_until(page, end_said);
    assert.deepEqual(entries, told_dialogue("40", "3", 42, 3));
    const announcements = await told_entries(page);
    assert.equal(announcements.at(-1), end_said, "the end, an announcement of its own");
    // DOS waits while the bell sounds: what it writes next is told after the bell.
    const bell = announcements.find((entry) => entry.split("\n").includes("bell"));
    assert.equal(bell.split("\n").at(-1), "bell", `the bell ends its announcement:\n${announcements.join("\n--\n")}`);
    for (const [i, entry] of announcements.entries()) {
        assert.notEqual(entry, announcements[i - 1], `announcement ${i} is the one before it again`);
    }
    assert.ok(await page.evaluate(() => document.getElementById("dos").classList.contains("bell")),
              "the screen's frame flashed for the bell");
    const sound = await page.evaluate(() => ({ state: window.boamSpeaker.state(),
                                               played: window.boamSpeaker.played() }));
    if (sound.state === "running") {
        assert.ok(sound.played > 0, "the speaker played the bell");
    } else {
        t.diagnostic(`${engine}: the page's sound is ${sound.state}, as the browser keeps it`);
    }
}

for (const c of cases) {
    test(`${engine}, ${c.name}: exactly the dialogue on the DOS screen`, async (t) => {
        const first = c === cases[0];
        const [rows] = await visit(t, c.answers, {
            screenshot: first && engine === "chromium" ? env.SCREENSHOT_PATH : undefined,
            log: first ? told_in_order : undefined,
            unclicked: c.unclicked,
        });
        assert.deepEqual(rows, c.want ?? forty_and_three);
    });
}

// Every printable character of ASCII, typed a key at a time, reaches DOS as
// itself: the echo of the first answer holds each at its place.
const printable = Array.from({ length: 95 }, (_, i) => String.fromCharCode(32 + i)).join("");

test(`${engine}: every printable character typed reaches DOS as that character`, async (t) => {
    // Each key past the 40th column changes its row there alone.
    const [rows] = await visit(t, [printable, { drawn: "a long answer's echo" }, "\n1\n"]);
    const want = dialogue_rows(printable, "1", 2, 1);
    const echo = (screen) => screen.slice(3, 5).join("").padEnd(5 + printable.length).slice(5);
    const wrong = [...printable].filter((c, i) => echo(rows)[i] !== c);
    assert.deepEqual(wrong, [], `characters that DOS did not get as typed: ${JSON.stringify(wrong.join(""))}`);
    assert.deepEqual(rows, want);
});

// Ctrl-Z typed by mistake, taken back with a Backspace in the empty field:
// the input goes on, and the answers count.
test(`${engine}: Ctrl-Z taken back with Backspace, then 40 and 1`, async (t) => {
    const [rows] = await visit(t, ["\x1a", "\b", "40\n", "1\n"]);
    assert.ok(rows.includes(sum_line(42)), `the screen reports 42:\n${rows.join("\n")}`);
    assert.equal(rows.filter((row) => row === slogan).length, 1, "slogan lines");
});

// A long answer that arrives in one piece gives DOS exactly what typing the
// same characters key by key gives.
const long_answers = [
    { name: "60 digits", text: "1234567890".repeat(6) },
    { name: "300 characters of every kind", text: "Boam & Duv: 40+2=42! (\"yes\") <ok> ~_|".repeat(8).slice(0, 300) },
];

for (const { name, text } of long_answers) {
    test(`${engine}: ${name} pasted at once give the screen of the same typed`, async (t) => {
        const [typed] = await visit(t, [{ fast: text }, "\n", "1\n"]);
        assert.ok(typed.some((row) => row.startsWith(`     ${text.slice(0, 60)}`)), typed.join("\n"));
        const [pasted] = await visit(t, [{ whole: text }, "\n", "1\n"]);
        assert.deepEqual(pasted, typed);
    });
}

test(`${engine}: 500 slogan lines are told in brief, the screen as it stands, not line by line`, async (t) => {
    await visit(t, ["40\n", "500\n"], {
        log: async (page) => {
            const entries = await told_until(page, end_said);
            const went_past = entries.indexOf(went_past_said);
            const before = told_opening("40", "500");
            assert.ok(went_past >= before.length, `the brief form:\n${entries.join("\n")}`);
            assert.deepEqual(entries.slice(0, before.length), before);
            // Slogan lines seen before the rest went past are told briefly too:
            // a few one by one at most, a run of more once with its count.
            const seen = entries.slice(before.length, went_past);
            const counted = /^B\u00d6\u00c4M DUV! \(\d+ times\)$/;
            assert.ok(seen.every((line) => line === told_slogan || counted.test(line)), seen.join("\n"));
            assert.ok(seen.filter((line) => line === told_slogan).length <= 3, seen.join("\n"));
            assert.match(entries[went_past + 1], /^B\u00d6\u00c4M DUV! \(\d+ times\)$/);
            assert.deepEqual(entries.slice(went_past + 2), [...told_report(42), end_said]);
        },
    });
});

test(`${engine}: Run again clears the screen, and a shorter second dialogue leaves nothing of the first`, async (t) => {
    const [first, second] = await visit(t, ["40\n", "3\n"], {
        again: [{ asked: first_question }, "7\n", { asked: second_question }, "0\n"] });
    assert.deepEqual(first, forty_and_three);
    assert.deepEqual(second, dialogue_rows("7", "0", 9, 0));
});

// Four runs, Run again clicked the moment it shows: each run's report, its
// bell and its end are told, none lost as the screen clears, none twice, and
// each bell is seen as a flash of the screen.
test(`${engine}: four quick runs, every report and every bell told and seen`, async (t) => {
    await four_quick_runs(t, browser, server);
});

// The page's own policy holds wherever it is served, by a host that sends no
// policy of its own too: a script that found its way into the page does not
// run, and the page still does.
test(`${engine}: a script injected into the served page does not run`, async () => {
    const injected = await serve(env.WEB_ROOT, {
        policy_header: false,
        rewrite_page: (html) => html.replace("<body>", "<body>\n<script>window.boamInjected = true;</script>"),
    });
    const page = await browser.open(injected.url);
    try {
        await program_running(page);
        assert.equal(await page.evaluate(() => window.boamInjected ?? "did not run"), "did not run");
        assert.deepEqual(await page.evaluate(() => window.boamBreaches), ["script-src-elem: inline"]);
    } finally {
        await page.close();
        injected.close();
    }
});
