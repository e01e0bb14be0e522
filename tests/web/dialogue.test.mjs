// The page's dialogue in one browser engine (BROWSER_ENGINE: chromium,
// firefox or webkit): answers typed a key at a time, answers that arrive in
// the field in one piece, a Backspace, and Run again, each read back from
// video memory exactly.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, guard_ms } from "./harness.mjs";
import { answer, check_requests, dialogue_rows, engine_screenshot, open_the_page, program_running,
         saved_screen, serve_the_page } from "./page_session.mjs";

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

// Answers the program once, and with `again` once more after Run again;
// returns the screen of each run.
async function dialogue(t, answers, { again, screenshot } = {}) {
    const page = await open_the_page(t, browser, server);
    try {
        await page.click("#dos");
        await answer(page, answers);
        const screens = [await saved_screen(page, "SCREEN.BIN")];
        if (screenshot) {
            fs.writeFileSync(screenshot, await page.evaluate(engine_screenshot, guard_ms), "base64");
        }
        if (again) {
            await until_shown(page, "#again");
            await page.click("#again");
            await program_running(page);
            await answer(page, again);
            screens.push(await saved_screen(page, "SCREEN2.BIN"));
        }
        check_requests(page, server);
        return screens;
    } finally {
        await page.close();
    }
}

function until_shown(page, selector) {
    return page.evaluate((s, guard) => new Promise((resolve, reject) => {
        const end = Date.now() + guard;
        const look = () => {
            if (!document.querySelector(s).hidden) {
                resolve(true);
            } else if (Date.now() > end) {
                reject(new Error(`${s} was never shown`));
            } else {
                setTimeout(look, 50);
            }
        };
        look();
    }), selector, guard_ms);
}

const forty_and_three = dialogue_rows("40", "3", 42, 3);

const cases = [
    { name: "40 and 3 typed a key at a time", answers: ["40\n", "3\n"] },
    { name: "40 and 3 each arriving whole, as a paste does", answers: [{ whole: "40" }, "\n", { whole: "3" }, "\n"] },
    { name: "41 replaced by 40 in one event, a Backspace and the 0 for DOS",
      answers: [{ whole: "41" }, { replace: "40" }, "\n", "3\n"] },
    { name: "Enter pressed a second after a whole answer",
      answers: [{ whole: "40" }, { wait: 1000 }, "\n", "3\n"] },
    { name: "a wrong digit taken back with Backspace", answers: ["40\n", "35\b\n"] },
];

for (const c of cases) {
    test(`${engine}, ${c.name}: exactly the dialogue on the DOS screen`, async (t) => {
        const first = c === cases[0] && engine === "chromium" ? env.SCREENSHOT_PATH : undefined;
        const [rows] = await dialogue(t, c.answers, { screenshot: first });
        assert.deepEqual(rows, forty_and_three);
    });
}

test(`${engine}: Run again clears the screen, and a shorter second dialogue leaves nothing of the first`, async (t) => {
    const [first, second] = await dialogue(t, ["40\n", "3\n"], { again: ["7\n", "0\n"] });
    assert.deepEqual(first, forty_and_three);
    assert.deepEqual(second, dialogue_rows("7", "0", 9, 0));
});
