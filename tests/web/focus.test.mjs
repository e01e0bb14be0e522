// SPDX-License-Identifier: MIT
// Where the keyboard's focus goes, for a screen reader that passes keys on
// only to a focused control. Each rule in a browser that reports the pointer
// it is about: WebKit's MiniBrowser on the X display xvfb-run gives it
// reports a fine one, as with a mouse; Chromium, emulating a phone, a
// coarse one.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { pause, until } from "./harness.mjs";
import { answer, open_the_page, serve_the_page } from "./page_session.mjs";

let server;
const browsers = {};

before(async () => {
    server = await serve_the_page();
    browsers.webkit = await launch("webkit");
    browsers.chromium = await launch("chromium");
});

after(async () => {
    for (const browser of Object.values(browsers)) {
        await browser.close();
    }
    server?.close();
});

// In the page: the pointer it reports, and what has the focus.
const where = () => ({ pointer: ["fine", "coarse", "none"].find((p) => matchMedia(`(pointer: ${p})`).matches),
                       focused: document.activeElement.id || document.activeElement.tagName,
                       field: document.getElementById("answer").value });

test("with a mouse: the field has the focus from the start, and a key typed at the page takes it there", async (t) => {
    const page = await open_the_page(t, browsers.webkit, server);
    try {
        assert.deepEqual(await page.evaluate(where), { pointer: "fine", focused: "answer", field: "" });
        // A click on the page's text leaves nothing focused; the next key
        // goes into the field, and so does the focus.
        await page.click("h1");
        assert.equal((await page.evaluate(where)).focused, "BODY");
        await page.type("4");
        assert.deepEqual(await page.evaluate(where), { pointer: "fine", focused: "answer", field: "4" });
    } finally {
        await page.close();
    }
});

// A window too short for the screen and the field: the field takes the
// focus all the same, and the page opens at its top, its heading and text
// in view rather than scrolled down to the field.
test("with a mouse, in a short window: the page opens at its top, the field focused", async (t) => {
    const page = await open_the_page(t, browsers.webkit, server, { window: { width: 800, height: 320 } });
    try {
        const opened = await page.evaluate(() => ({ y: Math.round(scrollY), focused: document.activeElement.id,
                                                    below: document.getElementById("answer").getBoundingClientRect()
                                                        .top + scrollY > innerHeight }));
        assert.deepEqual(opened, { y: 0, focused: "answer", below: true });
    } finally {
        await page.close();
    }
});

test("on a touch screen: nothing takes the focus unasked", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server, { device: "iPhone 13" });
    try {
        // DOS has asked its first question: the page is as a visitor meets it.
        await until("the first question", () => page.evaluate(() =>
            document.getElementById("screen-text").textContent.includes("Enter a number")));
        assert.deepEqual(await page.evaluate(where), { pointer: "coarse", focused: "BODY", field: "" });
    } finally {
        await page.close();
    }
});

test("the text view is reached with Tab while shown, and not otherwise", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server);
    try {
        const tab_from_the_switch = async () => {
            await page.puppeteer.focus("#as-text");
            await page.press("Tab");
            return (await page.evaluate(where)).focused;
        };
        assert.notEqual(await tab_from_the_switch(), "screen-text", "the text view, unseen, in the way of Tab");
        await page.click("#as-text");
        assert.equal(await tab_from_the_switch(), "screen-text");
        await page.click("#as-text");
        assert.notEqual(await tab_from_the_switch(), "screen-text", "the text view, hidden again, in the way of Tab");
    } finally {
        await page.close();
    }
});

// In the page: what DOS has on its screen where the first answer goes, the
// row under the first question.
const answer_row = () => document.getElementById("screen-text").textContent.split("\n")[3] ?? "";

test("keys typed with nothing focused are DOS's, on the body and on the document itself", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server);
    try {
        await page.evaluate(() => document.activeElement.blur());
        assert.equal((await page.evaluate(where)).focused, "BODY");
        await page.type("4");
        const after = await page.evaluate(where);
        assert.deepEqual([after.focused, after.field], ["answer", "4"]);
        // A key whose target is the document's own element, as where no body
        // can have the focus.
        await page.evaluate(() => {
            document.activeElement.blur();
            document.documentElement.dispatchEvent(new KeyboardEvent("keydown", { key: "2", bubbles: true,
                                                                                  cancelable: true }));
        });
        assert.equal((await page.evaluate(where)).field, "42");
        await until("DOS to echo 42", async () => (await page.evaluate(answer_row)).trim() === "42");
    } finally {
        await page.close();
    }
});

test("Ctrl with a letter typed with nothing focused stays the browser's, for its copy and find", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server);
    try {
        await page.evaluate(() => {
            document.activeElement.blur();
            window.boamKeysLeft = [];
            window.addEventListener("keydown", (event) => window.boamKeysLeft.push(!event.defaultPrevented));
        });
        for (const letter of ["c", "f", "a"]) {
            await page.puppeteer.keyboard.down("Control");
            await page.puppeteer.keyboard.press(`Key${letter.toUpperCase()}`);
            await page.puppeteer.keyboard.up("Control");
        }
        await pause(300);
        const left = await page.evaluate(() => window.boamKeysLeft.filter((_, i) => i % 2 === 1));
        assert.deepEqual(left, [true, true, true], "each letter's key left to the browser");
        assert.deepEqual(await page.evaluate(() => [document.getElementById("answer").value, document.activeElement.id]),
                         ["", ""], "nothing in the field, nor the focus");
        assert.equal((await page.evaluate(answer_row)).trim(), "", "nothing went to DOS");
    } finally {
        await page.close();
    }
});

test("the field takes the focus without scrolling the page, from a key at the page or a click on the screen", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server);
    try {
        // A short window: the field is below the screen, out of view.
        await page.puppeteer.setViewport({ width: 800, height: 400 });
        const scrolled = () => page.evaluate(() => ({ y: Math.round(scrollY), focused: document.activeElement.id }));
        // Read down to the downloads, then a key typed there.
        await page.evaluate(() => {
            document.activeElement.blur();
            document.querySelector("footer").scrollIntoView();
        });
        const down = (await scrolled()).y;
        assert.ok(down > 0);
        await page.type("4");
        assert.deepEqual(await scrolled(), { y: down, focused: "answer" }, "a key typed at the page");
        // At the top, a click on the screen's upper half.
        await page.evaluate(() => {
            document.activeElement.blur();
            scrollTo(0, 0);
        });
        const box = await (await page.puppeteer.$("#dos")).boundingBox();
        await page.puppeteer.mouse.click(box.x + box.width / 2, box.y + 40);
        assert.deepEqual(await scrolled(), { y: 0, focused: "answer" }, "a click on the screen");
    } finally {
        await page.close();
    }
});

test("on a touch screen the field has the focus as the finger lifts, before any click", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server, { device: "iPhone 13" });
    try {
        await page.evaluate(() => {
            window.boamFocusAt = {};
            for (const type of ["pointerup", "click"]) {
                window.addEventListener(type, () => (window.boamFocusAt[type] ??= document.activeElement.id || "none"));
            }
        });
        await page.puppeteer.tap("#dos");
        await until("the tap's click", () => page.evaluate(() => window.boamFocusAt.click));
        assert.deepEqual(await page.evaluate(() => window.boamFocusAt), { pointerup: "answer", click: "answer" });
    } finally {
        await page.close();
    }
});

test("Run again puts the focus in the field, from the keyboard too", async (t) => {
    const page = await open_the_page(t, browsers.chromium, server);
    try {
        await page.click("#dos");
        await answer(page, ["40\n", "0\n"]);
        await until("Run again", () => page.evaluate(() => !document.getElementById("again").hidden));
        await page.puppeteer.focus("#again");
        await page.press("Enter");
        assert.equal(await page.evaluate(() => document.activeElement.id), "answer");
    } finally {
        await page.close();
    }
});
