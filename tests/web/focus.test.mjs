// SPDX-License-Identifier: MIT
// Where the keyboard's focus goes, for a screen reader that passes keys on
// only to a focused control. Each rule in a browser that reports the pointer
// it is about: WebKit's MiniBrowser on the X display xvfb-run gives it
// reports a fine one, as with a mouse; Chromium, emulating a phone, a
// coarse one.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { until } from "./harness.mjs";
import { open_the_page, serve_the_page } from "./page_session.mjs";

let server;
const browsers = {};

before(async () => {
    server = await serve_the_page(undefined, { screen_saver: false });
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
