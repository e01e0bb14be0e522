// SPDX-License-Identifier: MIT
// A visit to the page in any of the browser engines: the page served with
// the tests' watchers added, BOAM.COM running, answers typed or arriving
// whole, and the DOS text screen read back exactly from the machine's text
// memory.
import assert from "node:assert/strict";
import { characters } from "../../web/code_page_437.js";
import { end_said } from "../../web/screen_view.js";
import { env, guard_ms, pause, screen_rows, serve, until } from "./harness.mjs";

export const slogan = "     B\x99\x8EM DUV!";
export const second_prompt = "     Enter the number of times to display a message:";
export const sum_line = (sum) => `     The sum of your number and 2 is ${sum}!`;

// Runs in the page before its own modules: each time Run again is shown,
// the machine is asked whether the program still runs, and a BOAM.COM still
// running is noted.
function watch_run_again() {
    window.boamAgainWhileRunning = [];
    const again = document.getElementById("again");
    new MutationObserver(() => {
        const state = window.boamMachine?.state();
        if (!again.hidden && (state === "running" || state === "waiting")) {
            window.boamAgainWhileRunning.push(document.getElementById("screen-text").textContent);
        }
    }).observe(again, { attributes: true, attributeFilter: ["hidden"] });
}

// Runs in the page before its own modules: every entry the log gets is kept
// here as it comes, for the log lets its entries go once read; and each
// flash of the screen's frame, the bell seen, is counted.
function keep_what_is_told() {
    window.boamTold = [];
    window.boamFlashes = 0;
    document.getElementById("dos").addEventListener("animationstart", (event) => {
        window.boamFlashes += event.animationName === "bell" ? 1 : 0;
    });
    new MutationObserver((changes) => {
        for (const change of changes) {
            window.boamTold.push(...[...change.addedNodes].map((entry) => entry.textContent));
        }
    }).observe(document.getElementById("dos-log"), { childList: true });
}

// build/web on 127.0.0.1, with the tests' watchers in front of the page's
// modules. `scripts`: more scripts for the tests, by path, served from the
// page's host as its policy asks; `hold` and `rewrite_page` as for serve().
export function serve_the_page(scripts, { hold, rewrite_page } = {}) {
    return serve(env.WEB_ROOT, { first_module: `(${watch_run_again})();\n(${keep_what_is_told})();\n`,
                                 scripts, hold, rewrite_page });
}

export function program_running(page) {
    return until("BOAM.COM to run", () =>
        page.evaluate(() => ["running", "waiting"].includes(window.boamMachine?.state())));
}

// Opens the page and waits until BOAM.COM runs.
export async function open_the_page(t, browser, server, options) {
    const loading = Date.now();
    const page = await browser.open(server.url, options);
    // A page whose program never runs is closed all the same, so that the
    // next test gets a session of its own.
    await program_running(page).catch(async (error) => {
        await page.close().catch(() => {});
        throw error;
    });
    t.diagnostic(`from loading the page to BOAM.COM running: ${Date.now() - loading} ms`);
    return page;
}

// Into the focused answer field as one input event, as a paste, a phone
// keyboard's suggestion or an autofill puts it there; with `replace`, in
// place of all the field holds.
function arrive_whole(text, replace) {
    const field = document.activeElement;
    if (replace) {
        field.select();
    }
    document.execCommand("insertText", false, text);
}

// The two questions, as the log tells them.
export const first_question = "Enter a number to be added to 2:";
export const second_question = "Enter the number of times to display a message:";

// Each answer: a string is typed a key at a time ("\n" Enter, "\b"
// Backspace, "\x1a" Ctrl-Z), and { fast } the same as quickly as keys go;
// { whole } and { replace } arrive in one input event; { wait } is a pause
// of that many milliseconds; { click } clicks what it names; { asked } waits
// until the log has told that question once more on this page, as a
// listener waits to hear a question before answering it; { drawn } checks
// the drawn screen against text memory, cell by cell, once DOS waits.
export async function answer(page, answers) {
    const names = { "\n": "Enter", "\b": "Backspace", "\x1a": "Ctrl-Z" };
    page.asked ??= {};
    for (const step of answers) {
        if (typeof step === "object" && "asked" in step) {
            const times = (page.asked[step.asked] ?? 0) + 1;
            page.asked[step.asked] = times;
            const heard = async () => (await told(page)).filter((line) => line === step.asked).length >= times;
            try {
                await until(`the log to ask ${JSON.stringify(step.asked)}`, heard);
            } catch {
                assert.fail(`the log had not told ${JSON.stringify(step.asked)} before its answer was to be ` +
                            `typed; it told:\n${(await told(page)).join("\n")}`);
            }
            continue;
        }
        if (typeof step === "object" && "drawn" in step) {
            await drawn_as_memory(page, step.drawn);
            continue;
        }
        if (typeof step === "string" || "fast" in step) {
            for (const c of step.fast ?? step) {
                await (c in names ? page.press(names[c]) : page.type(c));
                await pause(typeof step === "string" ? 30 : 0);
            }
        } else if ("wait" in step) {
            await pause(step.wait);
            continue;
        } else if ("click" in step) {
            await page.click(step.click);
        } else {
            await page.evaluate(arrive_whole, step.whole ?? step.replace, "replace" in step);
        }
        await pause(300); // a person reads the prompt
    }
}

// In the page, two frames after the machine came to rest: the drawn screen
// as a sighted visitor reads it, each cell's character, the colour it is
// drawn in and the colour of its cell, and the cursor's cell, against the
// machine's text memory and cursor, in the 16 colours of a PC's text screen;
// in forced colours, where the visitor's own colours stand in for them, the
// characters alone. Returns each cell that differs, and the cursor where it
// does.
function drawn_against_memory(characters) {
    const pc = ["000", "00a", "0a0", "0aa", "a00", "a0a", "a50", "aaa", "555", "55f", "5f5", "5ff", "f55", "f5f", "ff5",
                "fff"].map((rgb) => `rgb(${[...rgb].map((c) => parseInt(c + c, 16)).join(", ")})`);
    const frames = (resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve));
    return new Promise(frames).then(() => {
        const memory = window.boamMachine.cells();
        const forced = matchMedia("(forced-colors: active)").matches;
        const screen = document.getElementById("screen");
        const wrong = [];
        [...screen.querySelectorAll(":scope > div")].forEach((row, r) => {
            const cells = [...row.children].flatMap((run) => {
                const style = getComputedStyle(run);
                return [...run.textContent].map((c) => (forced ? [c] : [c, style.color, style.backgroundColor]));
            });
            for (let column = 0; column < 80; ++column) {
                const at = (r * 80 + column) * 2;
                const want = [characters[memory[at]], pc[memory[at + 1] & 0x0F], pc[(memory[at + 1] >> 4) & 0x07]];
                want.length = forced ? 1 : 3;
                if (JSON.stringify(cells[column]) !== JSON.stringify(want)) {
                    wrong.push(`row ${r}, column ${column}: drawn ${JSON.stringify(cells[column])}, ` +
                               `text memory ${JSON.stringify(want)}`);
                }
            }
        });
        const box = screen.getBoundingClientRect();
        const mark = document.getElementById("cursor").getBoundingClientRect();
        const drawn = { row: Math.round((mark.top - box.top) / (box.height / 25)),
                        column: Math.round((mark.left - box.left) / (box.width / 80)) };
        const cursor = window.boamMachine.cursor();
        if (drawn.row !== cursor.row || drawn.column !== cursor.column) {
            wrong.push(`the cursor drawn at ${JSON.stringify(drawn)}, in the machine at ${JSON.stringify(cursor)}`);
        }
        // Its bar, low in the cell, is on top there, not under the cells; the
        // page scrolled to it, for only what is in view can be hit.
        document.getElementById("cursor").scrollIntoView({ block: "center" });
        const bar = document.getElementById("cursor").getBoundingClientRect();
        const on_top = document.elementFromPoint(bar.left + bar.width / 2, bar.top + bar.height * 0.87);
        if (on_top?.id !== "cursor") {
            wrong.push(`the cursor's bar under ${on_top?.tagName}.${on_top?.className}`);
        }
        return wrong.slice(0, 10);
    });
}

// The drawn screen, `what` the moment, against text memory, once DOS waits
// or has ended.
export async function drawn_as_memory(page, what) {
    await until("DOS to wait", () => page.evaluate(() => ["waiting", "ended"].includes(window.boamMachine.state())));
    assert.deepEqual(await page.evaluate(drawn_against_memory, characters), [],
                     `${what}: the drawn screen, cell by cell, against text memory`);
}

// The screen BOAM.COM left, read from the machine's text memory once it has
// ended, when the page's text view shows the same rows: the view and text
// memory check each other, and so do the drawn screen and text memory.
export async function saved_screen(page) {
    await until("BOAM.COM to end", () => page.evaluate(() => window.boamMachine.state() === "ended"));
    const rows = screen_rows(Uint8Array.from(await page.evaluate(() => Array.from(window.boamMachine.cells()))));
    const want = rows.map((row) => [...row].map((c) => characters[c.charCodeAt(0)]).join("").trimEnd());
    let shown = [];
    try {
        await until("the text view to show the screen", async () => {
            shown = (await page.evaluate(() => document.getElementById("screen-text").textContent)).split("\n");
            return shown.length === 25 && shown.every((row, i) => row === want[i]);
        }, guard_ms);
    } catch {
        assert.deepEqual(shown, want, "the text view, row by row, against text memory");
    }
    await drawn_as_memory(page, "the screen BOAM.COM left");
    return rows;
}

// Answers the program on an open page, and with `again` once more after Run
// again; `after_first(page)` runs between the two. Nothing may have been asked
// elsewhere. Returns the screen of each run.
export async function dialogue(page, server, answers, { again, after_first } = {}) {
    await answer(page, answers);
    const screens = [await saved_screen(page)];
    await after_first?.(page);
    if (again) {
        await until("Run again to be offered",
                    () => page.evaluate(() => !document.getElementById("again").hidden));
        await page.click("#again");
        await program_running(page);
        await answer(page, again);
        screens.push(await saved_screen(page));
    }
    await check_requests(page, server);
    return screens;
}

// What the page's log has told a screen reader so far, line by line.
export function told(page) {
    return page.evaluate(() => window.boamTold.flatMap((entry) => entry.split("\n")));
}

// The same, an entry at a time.
export function told_entries(page) {
    return page.evaluate(() => window.boamTold);
}

// The log, once its last entry is `last`: it follows the screen when the
// screen rests.
export async function told_until(page, last) {
    let entries = [];
    try {
        await until(`the log to tell ${last}`, async () => (entries = await told(page)).at(-1) === last);
    } catch {
        assert.fail(`the log never told ${JSON.stringify(last)}:\n${entries.join("\n")}`);
    }
    return entries;
}

// Nothing asked of another host, where the browser's driver tells, nothing
// the page's folder could not answer, and no breach of the page's policy,
// whether the page saw it or the browser reported it.
export async function check_requests(page, server) {
    if (page.requests) {
        const elsewhere = page.requests.filter((url) => !url.startsWith(server.url) &&
                                                        !url.startsWith("blob:" + server.url) &&
                                                        !url.startsWith("data:"));
        assert.deepEqual(elsewhere, [], "requests that left 127.0.0.1");
    }
    assert.deepEqual(server.log.missing, [], "requests the page's folder could not answer");
    assert.deepEqual(await page.evaluate(() => window.boamBreaches), [], "breaches of the page's policy");
    assert.deepEqual(await page.evaluate(() => window.boamAgainWhileRunning), [],
                     "Run again shown while BOAM.COM ran, on these screens");
    assert.deepEqual(server.log.breaches, [], "breaches of the page's policy that the browser reported");
}

// The dialogue as the page's log tells it, line by line: the questions and
// the answers, the explanation, the bell, the slogan lines, the report, and
// the program's end.
export const told_slogan = "B\u00d6\u00c4M DUV!";
export const told_opening = (first, second) => [
    "Enter a number to be added to 2:", first, "Enter the number of times to display a message:", second,
    "This program uses boam and duv to add", "2 to an input number, and display count",
    "messages, and beep.  The results are:", "bell"];
export const told_report = (sum) => [`The sum of your number and 2 is ${sum}!`,
                                     "*********  The end of the boam and duv demonstration  *********",
                                     `This program is brought to you by  ${told_slogan}`];
export const told_dialogue = (first, second, sum, slogans) =>
    [...told_opening(first, second), ...Array(slogans).fill(told_slogan), ...told_report(sum), end_said];

// The whole dialogue on a cleared screen as the 80x25 screen shows it: each
// answer echoed on its own line, indented as the prompt leaves the cursor,
// and wrapped at 80 columns; a dialogue longer than the screen scrolled, one
// shorter leaving blank rows.
export function dialogue_rows(first, second, sum, slogans) {
    const wrapped = (line) => line.match(/.{1,80}/g).map((row) => row.trimEnd());
    const lines = ["", "", "     Enter a number to be added to 2:", ...wrapped(`     ${first}`), "", "",
                   second_prompt, ...wrapped(`     ${second}`), "", "",
                   "     This program uses boam and duv to add",
                   "     2 to an input number, and display count",
                   "     messages, and beep.  The results are:", "",
                   ...Array(slogans).fill(slogan), "", "", sum_line(sum), "",
                   "     *********  The end of the boam and duv demonstration  *********", "",
                   "     This program is brought to you by  B\x99\x8EM DUV!", "", ""];
    return [...lines, ...Array(Math.max(0, 25 - lines.length)).fill("")].slice(-25);
}

// A picture of the DOS screen, `path`, once the page has drawn its last
// frame: the screen's box, as the browser shows it.
export async function picture_of_the_screen(page, path) {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const screen = await page.puppeteer.$("#dos");
    await screen.screenshot({ path });
}

// Four runs on one page of `server`, Run again clicked the moment it shows:
// each run's report, its bell and its end are told once, in order, none lost
// as the screen clears, and each bell is seen as a flash of the screen.
export async function four_quick_runs(t, browser, server) {
    const page = await open_the_page(t, browser, server);
    const runs = [{ answers: ["40\n", "3\n"], sum: 42 }, { answers: ["7\n", "1\n"], sum: 9 },
                  { answers: ["8\n", "0\n"], sum: 10 }, { answers: ["-2\n", "2\n"], sum: 0 }];
    try {
        await page.click("#dos");
        for (const [i, run] of runs.entries()) {
            if (i > 0) {
                await until("Run again to show", () => page.evaluate(() => !document.getElementById("again").hidden));
                await page.click("#again");
                await program_running(page);
            }
            await answer(page, run.answers);
        }
        const ends = async () => (await told(page)).filter((line) => line === end_said).length;
        await until("the fourth end to be told", async () => (await ends()) === runs.length);
        const lines = await told(page);
        const at = (line) => lines.reduce((found, l, i) => (l === line ? [...found, i] : found), []);
        const bells = at("bell");
        const ended = at(end_said);
        assert.equal(bells.length, runs.length, `a bell for each run:\n${lines.join("\n")}`);
        assert.equal(await page.evaluate(() => window.boamFlashes), runs.length, "a flash of the screen for each bell");
        for (const [i, run] of runs.entries()) {
            const report = at(sum_line(run.sum).trim());
            assert.equal(report.length, 1, `run ${i + 1}'s report, once:\n${lines.join("\n")}`);
            assert.ok(bells[i] < report[0] && report[0] < ended[i] && (i === 0 || ended[i - 1] < bells[i]),
                      `run ${i + 1}: its bell, its report, its end, in order:\n${lines.join("\n")}`);
        }
    } finally {
        await page.close();
    }
}
