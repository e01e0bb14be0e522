// SPDX-License-Identifier: MIT
// The keys, pastes and mouse of a visitor in one browser engine
// (BROWSER_ENGINE: chromium or firefox): the browser's shortcuts in the
// answer field stay the browser's while Ctrl-Z goes to DOS, a paste of
// several lines answers as many questions, a drag across the screen selects
// its text for the browser's copy, and keys typed while DOS loads reach it.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, own_copies_damaged, pause, until } from "./harness.mjs";
import { answer, dialogue, dialogue_rows, first_question, open_the_page, program_running, saved_screen,
         serve_the_page, told } from "./page_session.mjs";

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

// The page at its first question, the field focused by a click on the
// screen, and each keydown noted as the browser sees it once the page had it:
// whether the page kept it from the browser.
async function at_the_first_question(t) {
    const page = await open_the_page(t, browser, server);
    await until("the first question", async () => (await told(page)).includes(first_question));
    await page.click("#dos");
    await page.evaluate(() => {
        window.boamKeptKeys = [];
        window.addEventListener("keydown", (event) => {
            if (event.key !== "Control") {
                window.boamKeptKeys.push(`${event.key}${event.defaultPrevented ? " kept" : ""}`);
            }
        });
    });
    return page;
}

async function with_ctrl(page, letter) {
    await page.puppeteer.keyboard.down("Control");
    await page.puppeteer.keyboard.press(`Key${letter.toUpperCase()}`);
    await page.puppeteer.keyboard.up("Control");
}

// In the page: the row under the first question, where DOS echoes the
// first answer, and what the field holds.
const echo = () => ({ dos: document.getElementById("screen-text").textContent.split("\n")[3]?.trim() ?? "",
                      field: document.getElementById("answer").value });

test(`${engine}: Ctrl with C, X, F and A in the field stay the browser's, and Ctrl-A selects the answer`, async (t) => {
    const page = await at_the_first_question(t);
    try {
        await page.type("40");
        for (const letter of ["c", "x", "f", "a"]) {
            await with_ctrl(page, letter);
        }
        await pause(300);
        assert.deepEqual(await page.evaluate(() => window.boamKeptKeys), ["4", "0", "c", "x", "f", "a"],
                         "the keys the page kept from the browser");
        // Ctrl-A selected the field's answer: a key typed takes its place,
        // and DOS's line with it.
        await page.type("7");
        await until("DOS to echo 7", async () => (await page.evaluate(echo)).dos === "7").catch(() => {});
        assert.deepEqual(await page.evaluate(echo), { dos: "7", field: "7" });
    } finally {
        await page.close();
    }
});

test(`${engine}: Ctrl-Z in the field goes to DOS, and ends the input`, async (t) => {
    const page = await at_the_first_question(t);
    try {
        await with_ctrl(page, "z");
        await page.press("Enter");
        await until("BOAM.COM to end", () => page.evaluate(() => window.boamMachine.state() === "ended"));
        assert.deepEqual(await page.evaluate(() => window.boamKeptKeys), ["z kept", "Enter kept"]);
    } finally {
        await page.close();
    }
});

// A paste into the field of two lines, as the visitor copied them from
// elsewhere: the browser's clipboard holds them, and Ctrl-V pastes.
async function paste(page, text) {
    if (engine === "chromium") {
        await page.puppeteer.browserContext().overridePermissions(server.url, ["clipboard-read", "clipboard-write",
                                                                               "clipboard-sanitized-write"]);
    }
    await page.evaluate((text) => navigator.clipboard.writeText(text), text);
    await with_ctrl(page, "v");
}

test(`${engine}: a paste of "40", a line break and "3" answers both questions`, async (t) => {
    const page = await at_the_first_question(t);
    try {
        await paste(page, "40\n3");
        const [rows] = await dialogue(page, server, []);
        assert.deepEqual(rows, dialogue_rows("40", "3", 42, 3));
    } finally {
        await page.close();
    }
});

// In the page: the middle of the cell at `row` and `column` of the screen.
function cell_at(row, column) {
    const box = document.getElementById("screen").getBoundingClientRect();
    return { x: box.left + (column + 0.5) * box.width / 80, y: box.top + (row + 0.5) * box.height / 25 };
}

test(`${engine}: a drag across the screen selects its text, and Ctrl-C copies it, not DOS`, async (t) => {
    const page = await at_the_first_question(t);
    try {
        await page.evaluate(() => {
            window.boamCopied = [];
            document.addEventListener("copy", () => window.boamCopied.push(getSelection().toString()));
        });
        const mouse = page.puppeteer.mouse;
        const from = await page.evaluate(cell_at, 2, 5);
        const to = await page.evaluate(cell_at, 2, 18);
        await mouse.move(from.x - 4, from.y);
        await mouse.down();
        await mouse.move((from.x + to.x) / 2, to.y, { steps: 5 });
        await mouse.move(to.x, to.y, { steps: 5 });
        await mouse.up();
        await pause(300);
        const after_drag = await page.evaluate(() => ({ selected: getSelection().toString(),
                                                        focused: document.activeElement.id }));
        assert.match(after_drag.selected, /^Enter a number/, "the selection, once the button is let go");
        assert.notEqual(after_drag.focused, "answer", "the field took the focus, and with it the selection");
        await with_ctrl(page, "c");
        await pause(300);
        assert.deepEqual(await page.evaluate(() => window.boamKeptKeys), ["c"], "Ctrl-C kept from the browser");
        assert.match(await page.evaluate(() => getSelection().toString()), /^Enter a number/, "the selection, after copy");
        assert.match((await page.evaluate(() => window.boamCopied)).join(), /^Enter a number/, "what the copy took");
        assert.deepEqual(await page.evaluate(echo), { dos: "", field: "" }, "nothing went to DOS");
    } finally {
        await page.close();
    }
});

// BOAM.COM held back by the host until the answers are typed (the page's
// own copy damaged, so that it fetches the file): they wait for DOS, and
// DOS gets every one of them.
test(`${engine}: the answers typed while DOS loads reach it, in order`, async (t) => {
    let release;
    const released = new Promise((resolve) => (release = resolve));
    const slow = await serve_the_page({}, {
        rewrite_page: own_copies_damaged,
        hold(pathname, request, response) {
            if (!/^\/BOAM\.[0-9a-f]+\.COM$/.test(pathname)) {
                return false;
            }
            released.then(() => {
                response.writeHead(200, { "Content-Type": "application/octet-stream" });
                response.end(fs.readFileSync(path.join(env.WEB_ROOT, pathname)));
            });
            return true;
        },
    });
    const page = await browser.open(slow.url);
    try {
        await until("the page to load", () => page.evaluate(() => document.readyState === "complete"));
        await page.click("#answer");
        await answer(page, ["40\n", "3\n"]);
        assert.equal(await page.evaluate(() => window.boamMachine ?? "not yet"), "not yet", "DOS was still loading");
        release();
        await program_running(page).catch(() => {});
        const rows = await saved_screen(page);
        assert.deepEqual(rows, dialogue_rows("40", "3", 42, 3));
    } finally {
        release();
        await page.close();
        slow.close();
    }
});
