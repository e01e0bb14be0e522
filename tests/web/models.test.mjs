// SPDX-License-Identifier: MIT
// The page's older-processor view in Chromium: the select below the screen,
// worked with the keyboard alone, starts BOAM.COM over on each model it
// passes, the focus staying on it; on the 8086 the dialogue answers as it
// does on the 80386; a choice after the end starts it over too, with the
// answer field emptied and Run again hidden. The machine's model is read where the page hands it to
// machine.wasm, at each load of the program.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { until } from "./harness.mjs";
import { dialogue, dialogue_rows, open_the_page, serve_the_page } from "./page_session.mjs";

let server;
let browser;

before(async () => {
    server = await serve_the_page();
    browser = await launch("chromium");
});

after(async () => {
    await browser?.close();
    server?.close();
});

// In the page before its scripts: every model machine.wasm's load is given,
// in window.boamModels.
function note_the_models() {
    window.boamModels = [];
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = async (...args) => {
        const made = await instantiate.apply(WebAssembly, args);
        const instance = made.instance ?? made;
        const exports = {
            ...instance.exports,
            load: (model, size) => (window.boamModels.push(model), instance.exports.load(model, size)),
        };
        return made.instance ? { ...made, instance: { exports } } : { exports };
    };
}

const models = (page) => page.evaluate(() => window.boamModels);

test("the select goes from the 80386 to the 8086 by its keys, and the dialogue answers on the 8086", async (t) => {
    const page = await open_the_page(t, browser, server,
                                     { before_load: (p) => p.evaluateOnNewDocument(note_the_models) });
    try {
        assert.deepEqual(await models(page), [3], "the 80386 at first");
        await page.puppeteer.focus("#model");
        for (const _ of [2, 1, 0]) {
            await page.press("ArrowUp");
        }
        await until("a load on each model passed", async () => (await models(page)).length === 4);
        assert.deepEqual(await models(page), [3, 2, 1, 0]);
        assert.equal(await page.evaluate(() => document.activeElement.id), "model", "the focus stays on the select");
        await page.click("#dos");
        const [screen] = await dialogue(page, server, ["40\n", "3\n"]);
        assert.deepEqual(screen, dialogue_rows("40", "3", 42, 3));
        assert.deepEqual(await models(page), [3, 2, 1, 0], "no load more");
        assert.equal(await page.evaluate(() => window.boamMachine.model()), 0);

        // Once it has ended, with a line begun in the field: the next model
        // starts it over, the line and Run again gone.
        await until("Run again to be offered", () => page.evaluate(() => !document.getElementById("again").hidden));
        await page.type("12");
        await page.puppeteer.focus("#model");
        await page.press("ArrowDown");
        assert.deepEqual(await models(page), [3, 2, 1, 0, 1]);
        assert.equal(await page.evaluate(() => document.getElementById("answer").value), "");
        assert.ok(await page.evaluate(() => document.getElementById("again").hidden), "Run again hidden");
        await page.click("#dos");
        const [again] = await dialogue(page, server, ["40\n", "3\n"]);
        assert.deepEqual(again, dialogue_rows("40", "3", 42, 3));
    } finally {
        await page.close();
    }
});
