// SPDX-License-Identifier: MIT
// make bench-web, in Chromium (tests/web/browsers.mjs), the files served as
// a static host serves them (tools/serve_web.mjs: precompressed,
// Last-Modified):
//
// - cold loads, as a first-time visitor meets the page, from 127.0.0.1 and
//   on two phone networks (Chrome's throttling, through CDP), each run in a
//   new browser with a new profile, once with brotli and gzip and once with
//   gzip alone: the median time from navigation to the first question on
//   the screen (the page's text view, which both the page of 1.0.0 and this
//   one keep, noted in the page as it changes), also on Fast 4G with the
//   CPU slowed 4 times, as on a mid-range phone, beside
//   what the network alone allows for the bytes, and where the time went;
// - second visits, the page's service worker having kept it: from a host
//   that sends Cache-Control max-age=600, from one that sends no-cache, on
//   Fast 4G, and with the host gone; and how long after the visit's start
//   the host is asked for a newer build (the worker's script);
// - the echo of a key, from its press to the frame that shows the changed
//   cell on the screen (the canvas of 1.0.0's engine, the text grid of
//   this page's machine), and which frame after the key that is, typed
//   through the page and given straight to the machine, with the CPU at 1x
//   and slowed 4x, as on a mid-range phone.
//
// Given two folders, the page of the last release and this one, it ends
// with the ratios of their medians, from the same run.
//
//   node bench/web_load.mjs [--runs N] [folder ...]      (5 runs, build/web)
import http from "node:http";
import path from "node:path";
import { launch } from "../tests/web/browsers.mjs";
import { all_encodings, static_files } from "../tools/serve_web.mjs";

const args = process.argv.slice(2);
let runs = 5;
const folders = [];
for (let i = 0; i < args.length; ++i) {
    if (args[i] === "--runs") {
        runs = Number(args[++i]);
    } else {
        folders.push(args[i]);
    }
}
if (folders.length === 0) {
    folders.push("build/web");
}

const fast_4g = { latency: 60, download: 9e6, upload: 1.5e6 };
const networks = [
    { name: "127.0.0.1, no throttling", conditions: null },
    { name: "Fast 4G (9 Mbit/s, 60 ms)", conditions: fast_4g },
    { name: "Fast 4G, CPU slowed 4x", conditions: { ...fast_4g, cpu: 4 } },
    { name: "Slow 4G (1.6 Mbit/s, 150 ms)", conditions: { latency: 150, download: 1.6e6, upload: 750e3 } },
];

// In the page, from its first script on: the moment the first question is
// in the text view, noted by the page's own clock as it happens, so that the
// figure owes nothing to how often the bench looks (a look every few
// milliseconds takes the page's thread on a slowed CPU).
function note_the_question() {
    new MutationObserver((changes, observer) => {
        if (document.getElementById("screen-text")?.textContent.includes("Enter a number")) {
            window.boamQuestionAt = performance.now();
            observer.disconnect();
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
}
const running = () => window.boamQuestionAt !== undefined;

async function serve(folder, options) {
    const asked = [];
    const files = static_files(path.resolve(folder), options);
    const server = http.createServer((request, response) => {
        asked.push({ url: request.url, at: Date.now() });
        files(request, response);
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, asked,
             close: () => (server.close(), server.closeAllConnections()) };
}

// A visit: milliseconds from navigation to BOAM.COM running, the page's own
// marks on the way, and the bytes that crossed the network.
async function visit(browser, url, conditions) {
    let bytes = 0;
    const page = await browser.open(url, {
        async before_load(p) {
            const cdp = await p.createCDPSession();
            cdp.on("Network.loadingFinished", (e) => (bytes += e.encodedDataLength));
            await cdp.send("Network.enable");
            if (conditions) {
                await cdp.send("Network.emulateNetworkConditions", {
                    offline: false, latency: conditions.latency,
                    downloadThroughput: conditions.download / 8, uploadThroughput: conditions.upload / 8 });
            }
            if (conditions?.cpu) {
                await cdp.send("Emulation.setCPUThrottlingRate", { rate: conditions.cpu });
            }
            await p.evaluateOnNewDocument(note_the_question);
        },
    });
    await page.puppeteer.waitForFunction(running, { polling: 50, timeout: 120000 });
    // Times from the page's own clock, which starts at navigation.
    const marks = await page.evaluate(() => Object.fromEntries(
        [...performance.getEntriesByType("mark"), { name: "running", startTime: window.boamQuestionAt }]
            .map((mark) => [mark.name, mark.startTime])));
    return { page, ms: marks.running, marks, bytes };
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

// Each figure, by what it is, a median for each folder in turn.
const figures = new Map();
function note(what, value) {
    figures.set(what, [...(figures.get(what) ?? []), value]);
}
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

async function cold_loads(folder) {
    const hosts = [{ name: "brotli and gzip", encodings: all_encodings },
                   { name: "gzip only", encodings: all_encodings.filter((e) => e.name === "gzip") }];
    for (const host of hosts) {
        const server = await serve(folder, { encodings: host.encodings });
        console.log(`${folder}, served with ${host.name}: cold loads, ${runs} runs each, a new browser profile each run`);
        for (const network of networks) {
            const results = [];
            for (let run = 0; run < runs; ++run) {
                const browser = await launch("chromium");
                try {
                    const result = await visit(browser, server.url, network.conditions);
                    await result.page.close();
                    results.push(result);
                } finally {
                    await browser.close();
                }
            }
            const bytes = median(results.map((r) => r.bytes));
            note(`first question, ${host.name}, ${network.name}`, median(results.map((r) => r.ms)));
            note(`bytes, ${host.name}, ${network.name}`, bytes);
            const limit = network.conditions
                ? `the bytes alone take ${(bytes * 8 / network.conditions.download).toFixed(2)} s, ` +
                  `plus round trips of ${network.conditions.latency} ms`
                : "no network limit";
            const phases = Object.keys(results[0].marks).filter((name) => name !== "running")
                .map((name) => `${name} ${seconds(median(results.map((r) => r.marks[name])))}`);
            console.log(`  ${network.name.padEnd(30)} the first question on screen after ${seconds(median(results.map((r) => r.ms)))} ` +
                        `(median; runs ${results.map((r) => Math.round(r.ms)).join(", ")} ms); ` +
                        `${Math.round(bytes / 1024)} KB transferred; ${limit}`);
            console.log(`  ${"".padEnd(30)} on the way (medians): ${phases.join(", ")}`);
        }
        server.close();
    }
}

// Second visits on Fast 4G, after a first that the service worker kept.
async function second_visits(folder) {
    console.log(`${folder}: second visits on Fast 4G, the page kept by its service worker, ${runs} runs each`);
    const cases = [{ name: "host sends max-age=600", cache_control: "max-age=600" },
                   { name: "host sends no-cache", cache_control: "no-cache" },
                   { name: "host gone (offline)", cache_control: "no-cache", offline: true }];
    for (const c of cases) {
        const results = [];
        for (let run = 0; run < runs; ++run) {
            const server = await serve(folder, { cache_control: c.cache_control });
            const browser = await launch("chromium");
            try {
                const first = await visit(browser, server.url, fast_4g);
                await first.page.evaluate(() => window.boamKept);
                await first.page.puppeteer.waitForFunction(() => navigator.serviceWorker.ready.then((registration) =>
                    registration.active?.state === "activated"));
                await first.page.close();
                server.asked.length = 0;
                if (c.offline) {
                    server.close();
                }
                const start = Date.now();
                const second = await visit(browser, server.url, fast_4g);
                await second.page.evaluate(() => window.boamKept);
                await second.page.close();
                // The visit's check for a newer build: the worker's question
                // for the page, or on the page of 1.0.0, the page's for the
                // worker's script.
                const check = server.asked.find((a) => a.url === "/index.html" ||
                                                       a.url.startsWith("/service_worker.js"));
                results.push({ ms: second.ms, asked: server.asked.length,
                               check_ms: check && check.at - start });
            } finally {
                await browser.close();
                server.close();
            }
        }
        note(`second visit, ${c.name}`, median(results.map((r) => r.ms)));
        const checks = results.map((r) => r.check_ms).filter((ms) => ms !== undefined);
        const checked = checks.length === 0 ? "no check reached the host"
            : `the host asked for a newer build after ${seconds(median(checks))} (median; runs ${checks.join(", ")} ms)`;
        console.log(`  ${c.name.padEnd(30)} the first question on screen after ${seconds(median(results.map((r) => r.ms)))} ` +
                    `(median; runs ${results.map((r) => Math.round(r.ms)).join(", ")} ms); ` +
                    `requests to the host: ${results.map((r) => r.asked).join(", ")}; ${checked}`);
    }
}

// In the page: the change of the cell at `column` of the first answer's
// row on the screen, the engine's canvas above the cursor's rows, or the
// machine's text grid, after a key: the milliseconds from the key to the
// start of the frame that shows it, and which frame that is (1: the frame
// after the key). With `how` "engine" the key goes to the engine or the
// machine at once; else the time starts at the next key pressed on the
// page.
function echo_time(column, how) {
    const canvas = document.querySelector("canvas#screen");
    const context = canvas?.getContext("2d", { willReadFrequently: true });
    const cell = canvas ? () => Array.from(context.getImageData(column * 8, 3 * 16, 8, 13).data).join(",")
        : () => document.querySelectorAll("#screen > div")[3].textContent[column];
    const before = cell();
    return new Promise((resolve) => {
        const begin = () => {
            const start = performance.now();
            // Every frame from the key on, counted, and the cell looked at
            // once the frame's own callbacks, the page's drawing among
            // them, have run: in a task the frame leaves behind.
            let frames = 0;
            let seen = false;
            const frame = () => {
                const [number, at] = [++frames, performance.now()];
                setTimeout(() => {
                    if (!seen && cell() !== before) {
                        seen = true;
                        resolve({ ms: at - start, frames: number });
                    }
                });
                if (!seen) {
                    requestAnimationFrame(frame);
                }
            };
            requestAnimationFrame(frame);
        };
        if (how === "engine") {
            begin();
            if (window.boamMachine) {
                window.boamMachine.put([0x34]); // the key 4
            } else {
                window.boamCommands.sendKeyEvent(52, true);
                window.boamCommands.sendKeyEvent(52, false);
            }
        } else {
            document.addEventListener("keydown", begin, { once: true, capture: true });
            window.boamWaitingForKey = true;
        }
    });
}

async function echoes(folder) {
    console.log(`${folder}: the echo of a key on the screen, ${runs} keys each (medians)`);
    const server = await serve(folder);
    const browser = await launch("chromium");
    try {
        const { page } = await visit(browser, server.url, null);
        const cdp = await page.puppeteer.createCDPSession();
        await page.click("#dos");
        await page.puppeteer.waitForFunction(() =>
            document.getElementById("screen-text").textContent.includes("Enter a number"));
        let column = 5;
        for (const rate of [1, 4]) {
            await cdp.send("Emulation.setCPUThrottlingRate", { rate });
            const times = { page: [], engine: [] };
            const frames = { page: [], engine: [] };
            for (let i = 0; i < runs; ++i) {
                for (const how of ["page", "engine"]) {
                    await page.evaluate(() => (window.boamWaitingForKey = false));
                    const measured = page.evaluate(echo_time, column++, how);
                    if (how === "page") {
                        await page.puppeteer.waitForFunction(() => window.boamWaitingForKey);
                        await page.puppeteer.keyboard.press("4");
                    }
                    const { ms, frames: drawn } = await measured;
                    times[how].push(ms);
                    frames[how].push(drawn);
                    await new Promise((resolve) => setTimeout(resolve, 300));
                }
            }
            note(`echo through the page, CPU ${rate}x`, median(times.page));
            console.log(`  CPU ${rate}x: through the page ${Math.round(median(times.page))} ms ` +
                        `(${times.page.map(Math.round).join(", ")}; frames ${frames.page.join(", ")}), ` +
                        `straight to the engine ${Math.round(median(times.engine))} ms ` +
                        `(${times.engine.map(Math.round).join(", ")}; frames ${frames.engine.join(", ")})`);
        }
        await page.close();
    } finally {
        await browser.close();
        server.close();
    }
}

for (const folder of folders) {
    await cold_loads(folder);
    await second_visits(folder);
    await echoes(folder);
}
if (folders.length === 2) {
    console.log(`${folders[1]} against ${folders[0]}, from this run (the ratio of their medians):`);
    for (const [what, [before, now]] of figures) {
        console.log(`  ${what.padEnd(60)} ${Math.round(before)} -> ${Math.round(now)}: ${(now / before).toFixed(2)}`);
    }
}
process.exit(0);
