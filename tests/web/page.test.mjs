// SPDX-License-Identifier: MIT
// The web page in headless Chromium, beyond the dialogue that every engine
// runs: more answers typed at the DOS console, the page on an emulated phone,
// and its layout there. Runs on DOSBox with standard output redirected write
// what build/boam writes.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { dos_file, env, guard_ms, host_output, own_copies_damaged, page_names, run_in_node, serve, until,
         with_retries } from "./harness.mjs";
import { dialogue, dialogue_rows, open_the_page, program_running, second_prompt, serve_the_page,
         slogan, sum_line } from "./page_session.mjs";

let server;
let browser;

// axe-core, served beside the page, as the page's policy runs only its own
// host's scripts.
const axe_path = createRequire(import.meta.url).resolve("../../web/node_modules/axe-core/axe.min.js");

before(async () => {
    server = await serve_the_page({ "/test-axe.js": fs.readFileSync(axe_path) });
    browser = await launch("chromium");
});

after(async () => {
    await browser?.close();
    server?.close();
});

// At the console each answer is one line: what else the line holds is
// dropped before the second question.
const console_cases = [
    { name: "letters first", lines: ["abc\n", "3\n"], sum: 2, slogans: 3 },
    { name: "two numbers on one line", lines: ["5 7\n", "2\n"], sum: 7, slogans: 2 },
    { name: "digits followed by letters", lines: ["12abc\n", "2\n"], sum: 14, slogans: 2 },
    { name: "empty lines before an answer", lines: ["\n", "\n", "4\n", "1\n"], sum: 6, slogans: 1 },
    { name: "Ctrl-Z Enter ends the input for good", lines: ["\x1a\n"], sum: 2, slogans: 0 },
];

for (const c of console_cases) {
    test(`at the DOS console: ${c.name}`, async (t) => {
        const page = await open_the_page(t, browser, server);
        try {
            await page.click("#dos");
            const [rows] = await dialogue(page, server, c.lines);
            assert.ok(rows.includes(second_prompt), "the second question is on the screen");
            assert.equal(rows.filter((row) => row === slogan).length, c.slogans, "slogan lines");
            assert.ok(rows.includes(sum_line(c.sum)), `the screen reports ${c.sum}:\n${rows.join("\n")}`);
        } finally {
            await page.close();
        }
    });
}

// Standard output redirected, on the DOSBox of the js-dos package: a DOS of
// another maker's, as the outside proof.
const redirected_inputs = ["40\r\n3\r\n", "abc\r\n3\r\n", "5 7\r\n", "40000\r\n300\r\n", "7\r\n\x1a3\r\n"];

for (const input of redirected_inputs) {
    test(`redirected, ${JSON.stringify(input)} writes what build/boam writes`, async (t) => {
        const run = await with_retries(t, () =>
            run_in_node("dosboxNode", {
                autoexec: "BOAM.COM < IN.TXT > OUT.TXT",
                files: [dos_file("BOAM.COM", fs.readFileSync(env.BOAM_COM_PATH)),
                        dos_file("IN.TXT", Buffer.from(input, "latin1"))],
                read: ["OUT.TXT"],
            }),
        );
        const want = host_output(input);
        assert.equal(run.contents["OUT.TXT"].length, want.length);
        assert.ok(run.contents["OUT.TXT"].equals(want), "the same bytes");
    });
}

const phone = "iPhone 13"; // held upright: 390 px wide, touch, no physical keyboard

// The page as a phone has it: a tap for a click, and each character typed as
// a phone's on-screen keyboard types it, text input with no key event of its
// own; Enter and Backspace still go as keys.
function as_a_phone(page) {
    return { ...page, click: (selector) => page.puppeteer.tap(selector),
             type: (c) => page.puppeteer.keyboard.sendCharacter(c) };
}

// On the phone: a tap on the screen, the answers typed into the field, and
// with `again` a second run after a tap on Run again.
async function phone_session(t, lines, { again, picture } = {}) {
    const opened = await open_the_page(t, browser, server, { device: phone });
    const page = as_a_phone(opened);
    try {
        assert.notEqual(await page.evaluate(() => document.activeElement?.id), "answer",
                        "on a touch screen the field waits for a tap, so no keyboard comes up unasked");
        await page.click("#dos");
        assert.equal(await page.evaluate(() => document.activeElement?.id), "answer",
                     "a tap on the screen gives the answer field the focus");
        return await dialogue(page, server, lines, {
            again,
            after_first: async () => {
                if (picture) {
                    await page.evaluate(() => new Promise((resolve) =>
                        requestAnimationFrame(() => requestAnimationFrame(resolve)))); // the last frame drawn
                    await page.puppeteer.screenshot({ path: picture });
                }
            },
        });
    } finally {
        await opened.close();
    }
}

test("on a phone: a tap gives the answer field the focus, and 40 and 3 typed there leave exactly the dialogue", async (t) => {
    const [rows] = await phone_session(t, ["40\n", "3\n"], { picture: env.PHONE_PICTURE_PATH });
    assert.deepEqual(rows, dialogue_rows("40", "3", 42, 3));
});

test("on a phone: a line of letters, then a wrong digit taken back with Backspace", async (t) => {
    const [rows] = await phone_session(t, ["abc\n", "35\b\n"]);
    assert.deepEqual(rows, dialogue_rows("abc", "3", 2, 3));
});

test("on a phone: Run again gives a second complete dialogue on a cleared screen", async (t) => {
    const [first, second] = await phone_session(t, ["40\n", "3\n"], { again: ["7\n", "2\n"] });
    assert.deepEqual(first, dialogue_rows("40", "3", 42, 3));
    assert.deepEqual(second, dialogue_rows("7", "2", 9, 2));
});

// Where the page's parts sit on `device`, once the machine runs.
async function layout(device) {
    const page = await browser.open(server.url, { device });
    try {
        await page.puppeteer.waitForFunction(() => window.boamMachine !== undefined, { timeout: guard_ms });
        const where = await page.evaluate(() => {
            const box = (id) => document.getElementById(id).getBoundingClientRect();
            const body = getComputedStyle(document.body);
            return { page_width: document.documentElement.scrollWidth, view_width: innerWidth,
                     view_height: innerHeight, screen: box("dos").toJSON(), keys: box("keys").toJSON(),
                     grid: box("screen").toJSON(),
                     // A full row of the DOS screen, 80 characters.
                     row: (() => {
                         const run = document.querySelector("#screen > div").appendChild(document.createElement("span"));
                         run.textContent = "M".repeat(80);
                         const width = run.getBoundingClientRect().width;
                         run.remove();
                         return width;
                     })(),
                     text: document.querySelector("main > p").getBoundingClientRect().toJSON(),
                     content_width: document.body.clientWidth - parseFloat(body.paddingLeft) -
                                    parseFloat(body.paddingRight) };
        });
        // The screen as text, a full row of 80 columns, scrolls within its own
        // box.
        await page.click("#as-text");
        where.page_width_as_text = await page.evaluate(() => {
            document.getElementById("screen-text").textContent = "\u2588".repeat(80);
            return document.documentElement.scrollWidth;
        });
        return where;
    } finally {
        await page.close();
    }
}

test("on a phone held upright: nothing runs past its width, the screen takes 95% of it, and the text keeps its margins", async () => {
    const where = await layout(phone);
    assert.equal(where.view_width, 390);
    assert.ok(where.page_width <= where.view_width, `the page is ${where.page_width} px wide`);
    assert.ok(where.page_width_as_text <= where.view_width,
              `with the screen as text the page is ${where.page_width_as_text} px wide`);
    assert.ok(where.grid.width >= 0.95 * where.view_width, `the screen is ${where.grid.width} px wide`);
    assert.ok(where.grid.left >= 0 && where.grid.right <= where.view_width, "and all of it in view");
    assert.ok(where.row > 0.95 * where.grid.width && where.row <= where.grid.width + 0.5,
              `80 columns of text take ${where.row} px of the screen's ${where.grid.width}`);
    assert.ok(Math.abs(where.text.width - where.content_width) < 1 && where.text.left >= 16,
              `the text is ${where.text.width} px of ${where.content_width}, from ${where.text.left} px`);
});

test("on a phone held sideways: the screen and the answer field fit its height together", async () => {
    const where = await layout(`${phone} landscape`);
    assert.ok(where.page_width <= where.view_width, `the page is ${where.page_width} px wide`);
    const together = where.keys.bottom - where.screen.top;
    assert.ok(together <= where.view_height, `${together} px of ${where.view_height}`);
    assert.ok(where.screen.height > where.view_height / 2, "the screen takes most of the height");
    assert.ok(where.row > 0.95 * where.grid.width && where.row <= where.grid.width + 0.5,
              `80 columns of text take ${where.row} px of the screen's ${where.grid.width}`);
});

// axe-core's checks of WCAG 2.1 A and AA and its best practice, landmarks
// among them, on the page as it stands once BOAM.COM asks its first question,
// and with the screen shown as text.

for (const device of [undefined, phone]) {
    test(`axe-core finds nothing ${device ? "on a phone" : "on a desktop"}, with the screen as text off and on`, async (t) => {
        const page = await open_the_page(t, browser, server, { device });
        try {
            await page.puppeteer.addScriptTag({ url: `${server.url}test-axe.js` });
            for (const as_text of [false, true]) {
                if (as_text) {
                    await page.click("#as-text");
                }
                const result = await page.evaluate(() => axe.run(document, {
                    runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "best-practice"] },
                }));
                const found = result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`);
                assert.deepEqual(found, [], `screen as text ${as_text ? "on" : "off"}`);
            }
        } finally {
            await page.close();
        }
    });
}

// Loading: the screen tells how far it has come, from the real downloads,
// until DOS runs.
function record_the_progress() {
    window.boamProgress = [];
    new MutationObserver(() => {
        const bar = document.getElementById("loading");
        window.boamProgress.push({ value: bar.value, max: bar.max,
                                   text: document.getElementById("loading-text").textContent });
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ["value", "max"] });
}

// A first visit, from a host of its own: on the tests' shared host the
// page's service worker serves its files after the first visit. Over a slow
// phone network: from 127.0.0.1 the files are in before the page can show
// how far they came. The page's own copies damaged, it downloads the files.
test("loading: the progress shows before DOS runs, moves forward to the whole, then gives way to the screen", async (t) => {
    const first_visit = await serve(env.WEB_ROOT, { rewrite_page: own_copies_damaged });
    const page = await open_the_page(t, browser, first_visit, {
        before_load: async (p) => {
            await p.evaluateOnNewDocument(record_the_progress);
            const cdp = await p.createCDPSession();
            await cdp.send("Network.enable");
            await cdp.send("Network.emulateNetworkConditions", {
                offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
        },
    });
    try {
        const seen = await page.evaluate(() => window.boamProgress);
        const values = seen.map((p) => p.value);
        assert.ok(new Set(values).size >= 3, `progress seen: ${values.join(", ")}`);
        assert.ok(values.every((v, i) => i === 0 || v >= values[i - 1]), "it only moves forward");
        assert.ok(values[0] < seen[0].max, "it starts short of the whole");
        assert.equal(values.at(-1), seen.at(-1).max, "and reaches it");
        assert.match(seen.at(-1).text, /^Loading DOS… [\d,]+ of [\d,]+ KB$/);
        assert.equal(await page.evaluate(() => document.getElementById("dos-status").hidden), true);
    } finally {
        await page.close();
        first_visit.close();
    }
});

// The machine's code served raw, its first `fraction` sent at once and the
// rest held back until `release()`; with `refusals`, the first requests of it
// are answered 404 instead, as a file gone from the host.
function machine_held_back(fraction, refusals = 0) {
    const machine_url = page_names(env.WEB_ROOT).machine.url;
    const wasm = fs.readFileSync(path.join(env.WEB_ROOT, machine_url));
    const first = Math.floor(wasm.length * fraction);
    let releases = [];
    const held = {
        first, asked: 0,
        hold(pathname, request, response) {
            if (pathname !== `/${machine_url}`) {
                return false;
            }
            if (++held.asked <= refusals) {
                response.writeHead(404).end();
                return true;
            }
            response.writeHead(200, { "Content-Type": "application/wasm", "Content-Length": wasm.length });
            response.write(wasm.subarray(0, first));
            releases.push(() => response.end(wasm.subarray(first)));
            return true;
        },
        release() {
            releases.forEach((release) => release());
            releases = [];
        },
    };
    return held;
}

const loading = () => ({ value: document.getElementById("loading").value,
                         max: document.getElementById("loading").max,
                         shown: document.getElementById("dos-status").innerText.replace(/\s+/g, " ").trim(),
                         files: JSON.parse(document.getElementById("dos-files").textContent) });

// The page served with its own copies damaged and the machine's code `held` back: `look(page)` while it
// loads; then, the rest of the code sent, BOAM.COM must run.
async function loading_held_back(held, look) {
    const slow = await serve(env.WEB_ROOT, { hold: held.hold, rewrite_page: own_copies_damaged });
    const page = await browser.open(slow.url);
    try {
        await look(page);
        held.release();
        await program_running(page);
    } finally {
        held.release();
        await page.close();
        slow.close();
    }
}

test("loading: the bytes counted are the bytes that arrived, and the sizes in the page are the files' served", async () => {
    const held = machine_held_back(1 / 3);
    await loading_held_back(held, async (page) => {
        const { files } = await page.evaluate(loading);
        const served = await page.evaluate((url) => fetch(url, { cache: "no-store" }).then((r) => r.arrayBuffer())
            .then((body) => body.byteLength), files.program.url);
        assert.equal(served, files.program.size, "the program's size");
        assert.equal(files.machine.size, fs.statSync(path.join(env.WEB_ROOT, files.machine.url)).size,
                     "the machine's size");
        // The program is in, a third of the machine's code is.
        const arrived = files.program.size + held.first;
        const total = files.program.size + files.machine.size;
        const seen = await until("the progress to count what arrived", () =>
            page.evaluate(loading).then((now) => (now.value >= arrived ? now : null)));
        assert.deepEqual([seen.value, seen.max], [arrived, total]);
        assert.equal(seen.shown, `Loading DOS… ${Math.round(arrived / 1024).toLocaleString("en")} of ` +
                                 `${Math.round(total / 1024).toLocaleString("en")} KB`);
    });
});

test("loading: with the machine's code missing, the screen says so in words, and Try again clears them", async () => {
    // Missing at the first try and at the one past every cache.
    const held = machine_held_back(1 / 2, 2);
    await loading_held_back(held, async (page) => {
        const failure = () => page.evaluate(() => {
            const box = document.getElementById("failure");
            return !box.hidden && !document.getElementById("retry").hidden && box.textContent;
        });
        const said = await until("the failure to be shown", failure);
        assert.match(said, /^DOS could not be started: machine\.[0-9a-f]{16}\.wasm could not be loaded \(404.*try again\.$/);
        const shown = await page.evaluate(loading);
        assert.equal(shown.shown, `${said} Try again`, "the failure alone, no progress beside it");
        await page.click("#retry");
        // Asked afresh, and while it loads the screen tells only of loading.
        await until("a second try", () => held.asked === 3);
        const again = await until("the progress of the second try", () =>
            page.evaluate(loading).then((now) => (now.value > 0 ? now : null)));
        assert.match(again.shown, /^Loading DOS… [\d,]+ of [\d,]+ KB$/);
    });
});

// A file DOS needs as a host may give it, `times` times: cut short, as a
// half-copied file, or the same length with one byte changed. Served as
// the host serves the whole file, immutable: a browser may keep it a year.
const damages = {
    "cut short": (bytes) => bytes.subarray(0, bytes.length >> 1),
    "one byte changed": (bytes) => Buffer.concat([bytes.subarray(0, 100), Buffer.from([bytes[100] ^ 1]),
                                                  bytes.subarray(101)]),
};
const damaged_cases = [
    { file: "machine", damage: "cut short", times: 1 },
    { file: "program", damage: "cut short", times: 1 },
    { file: "program", damage: "one byte changed", times: 1 },
    { file: "machine", damage: "cut short", times: 2 },
    { file: "program", damage: "one byte changed", times: 2 },
];

function damaged_host(c) {
    const url = page_names(env.WEB_ROOT)[c.file].url;
    const whole = fs.readFileSync(path.join(env.WEB_ROOT, url));
    const served = { asked: [] };
    served.hold = (pathname, request, response) => {
        if (pathname !== `/${url}`) {
            return false;
        }
        served.asked.push(request.headers["cache-control"] ?? "");
        if (served.asked.length > c.times) {
            return false;
        }
        const body = damages[c.damage](whole);
        response.writeHead(200, { "Content-Type": c.file === "machine" ? "application/wasm" : "application/octet-stream",
                                  "Content-Length": body.length, "Cache-Control": "max-age=31536000, immutable" })
            .end(body);
        return true;
    };
    return { url, served };
}

// A first visit: the file that came damaged is fetched once more, past the
// browser's cache, and runs; a new tab runs from the whole copy the browser
// then keeps. Damaged twice, the screen names the file, with Try again,
// which runs it once the host gives it whole.
for (const c of damaged_cases) {
    test(`loading: ${c.file === "machine" ? "machine.wasm" : "BOAM.COM"} ${c.damage}, ${c.times === 1 ? "once" : "twice"}`,
         async (t) => {
             const { url, served } = damaged_host(c);
             const host = await serve(env.WEB_ROOT, { hold: served.hold, rewrite_page: own_copies_damaged });
             try {
                 if (c.times === 1) {
                     const page = await open_the_page(t, browser, host);
                     // The worker the page registers after its first frame
                     // asks for the file too, to keep it: done before the
                     // new tab's requests are counted, however late it came.
                     await page.evaluate(() => window.boamKept);
                     await page.close();
                     assert.match(served.asked[1] ?? "", /no-cache/, "asked once more, past the browser's cache");
                     // The browser's cache alone, past the worker the page
                     // registered: it keeps the whole file now.
                     const asked = served.asked.length;
                     const tab = await open_the_page(t, browser, host, {
                         before_load: async (p) => {
                             const cdp = await p.createCDPSession();
                             await cdp.send("Network.enable");
                             await cdp.send("Network.setBypassServiceWorker", { bypass: true });
                         },
                     });
                     const worker = await tab.evaluate(() => navigator.serviceWorker.controller);
                     await tab.close();
                     assert.equal(worker, null, "the new tab went past the worker");
                     assert.equal(served.asked.length, asked, "the new tab asked the host for the file");
                     return;
                 }
                 const page = await browser.open(host.url);
                 try {
                     const said = await until("the failure to be said", () => page.evaluate(() => {
                         const box = document.getElementById("failure");
                         return !box.hidden && !document.getElementById("retry").hidden && box.textContent;
                     }));
                     assert.equal(said, `DOS could not be started: ${url} came damaged on its way: it is not the ` +
                                        "file this page names. Check the connection, then try again.");
                     assert.equal(await page.evaluate(() => window.boamMachine), undefined, "a machine started");
                     await page.click("#retry");
                     await program_running(page);
                 } finally {
                     await page.close();
                 }
             } finally {
                 host.close();
             }
         });
}

// A first visit: the page carries the machine and the program, so that DOS
// runs with nothing asked of the host but the page, one round trip on a
// phone's network; the files of their own names are the worker's to keep.
test("loading: a first visit runs DOS from the page alone", async (t) => {
    const names = page_names(env.WEB_ROOT);
    const first_visit = await serve(env.WEB_ROOT);
    const page = await open_the_page(t, browser, first_visit);
    try {
        const fetched = await page.evaluate(() => performance.getEntriesByType("resource").map((e) => e.name));
        assert.deepEqual(fetched.filter((url) => url.endsWith(names.machine.url) || url.endsWith(names.program.url)),
                         [], "the page fetched the files it carries");
        assert.ok(fetched.length > 0, "resources the page fetched are seen");
    } finally {
        await page.close();
        first_visit.close();
    }
});

// A cold load on a slow phone network, the page's own copies damaged: every
// file DOS needs is asked for before the first of them has arrived, so none waits for another; the
// page's script and style are in the page. A check of
// order, not of time. A first visit, from a host of its own, which no
// service worker serves yet.
test("loading: on a slow network, every file DOS needs is requested before the first has finished", async (t) => {
    const names = page_names(env.WEB_ROOT);
    const needed = [names.machine.url, names.program.url];
    const sent = new Map();
    const finished = new Map();
    const urls = new Map();
    const first_visit = await serve(env.WEB_ROOT, { rewrite_page: own_copies_damaged });
    const page = await open_the_page(t, browser, first_visit, {
        before_load: async (p) => {
            const cdp = await p.createCDPSession();
            cdp.on("Network.requestWillBeSent", (e) => {
                urls.set(e.requestId, e.request.url);
                sent.set(e.request.url, e.timestamp);
            });
            cdp.on("Network.loadingFinished", (e) => finished.set(urls.get(e.requestId), e.timestamp));
            await cdp.send("Network.enable");
            await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
            await cdp.send("Network.emulateNetworkConditions", {
                offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 });
        },
    });
    try {
        const at = (map) => needed.map((name) => map.get(first_visit.url + name));
        assert.ok(at(sent).every((time) => time !== undefined), `requested: ${[...sent.keys()].join(", ")}`);
        const first_finished = Math.min(...at(finished).filter((time) => time !== undefined));
        assert.ok(Math.max(...at(sent)) < first_finished,
                  needed.map((name, i) => `${name}: sent ${at(sent)[i]}, finished ${at(finished)[i]}`).join("\n"));
    } finally {
        await page.close();
        first_visit.close();
    }
});
