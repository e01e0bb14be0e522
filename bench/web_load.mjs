// SPDX-License-Identifier: MIT
// make bench-web: the web page loaded cold, as a first-time visitor meets it,
// from 127.0.0.1 and on two phone networks (Chrome's throttling, through
// CDP), each run in a new browser with a new profile, the files served as a
// static host serves them (tools/serve_web.mjs: precompressed, Cache-Control
// max-age=600, Last-Modified), once with brotli and gzip and once with gzip
// alone. Reports the median time from navigation to BOAM.COM running, beside
// what the network alone allows for the bytes, and where the time went: the
// engine's files in (compiled), the DOS machine started, BOAM.COM running.
//
//   node bench/web_load.mjs [--runs N] [folder ...]      (5 runs, build/web)
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { all_encodings, static_files } from "../tools/serve_web.mjs";

const puppeteer = createRequire(new URL("../web/", import.meta.url))("puppeteer-core");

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

const networks = [
    { name: "127.0.0.1, no throttling", conditions: null },
    { name: "Fast 4G (9 Mbit/s, 60 ms)", conditions: { latency: 60, download: 9e6, upload: 1.5e6 } },
    { name: "Slow 4G (1.6 Mbit/s, 150 ms)", conditions: { latency: 150, download: 1.6e6, upload: 750e3 } },
];

function chromium() {
    for (const dir of (process.env.PATH ?? "").split(":")) {
        const candidate = path.join(dir, "chromium");
        if (fs.existsSync(candidate)) {
            return process.env.CHROMIUM ?? candidate;
        }
    }
    throw new Error("chromium is not on PATH");
}

// One cold load: milliseconds from navigation to BOAM.COM running, to the
// page's own marks on the way, and the bytes that crossed the network.
async function cold_load(url, conditions) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "boam-bench-"));
    const browser = await puppeteer.launch({
        executablePath: chromium(), headless: true, userDataDir: profile,
        args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync",
               "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
               ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
    });
    try {
        const page = await browser.newPage();
        const cdp = await page.createCDPSession();
        let bytes = 0;
        cdp.on("Network.loadingFinished", (e) => (bytes += e.encodedDataLength));
        await cdp.send("Network.enable");
        if (conditions) {
            await cdp.send("Network.emulateNetworkConditions", {
                offline: false, latency: conditions.latency,
                downloadThroughput: conditions.download / 8, uploadThroughput: conditions.upload / 8 });
        }
        await page.goto(url, { waitUntil: "domcontentloaded" });
        await page.waitForFunction(
            async () => (await window.boamCommands?.getRunningProgram())?.includes("BOAM") ?? false,
            { polling: 10, timeout: 120000 });
        // Times from the page's own clock, which starts at navigation.
        const marks = await page.evaluate(() => Object.fromEntries(
            [...performance.getEntriesByType("mark"), { name: "running", startTime: performance.now() }]
                .map((mark) => [mark.name, mark.startTime])));
        return { ms: marks.running, marks, bytes };
    } finally {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const hosts = [{ name: "brotli and gzip", encodings: all_encodings },
               { name: "gzip only", encodings: all_encodings.filter((e) => e.name === "gzip") }];

for (const folder of folders) {
    for (const host of hosts) {
        const server = http.createServer(static_files(path.resolve(folder), { encodings: host.encodings }));
        await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
        const url = `http://127.0.0.1:${server.address().port}/`;
        console.log(`${folder}, served with ${host.name}: cold loads, ${runs} runs each, a new browser profile each run`);
        for (const network of networks) {
            const results = [];
            for (let run = 0; run < runs; ++run) {
                results.push(await cold_load(url, network.conditions));
            }
            const ms = median(results.map((r) => r.ms));
            const bytes = median(results.map((r) => r.bytes));
            const limit = network.conditions
                ? `the bytes alone take ${(bytes * 8 / network.conditions.download).toFixed(2)} s, ` +
                  `plus round trips of ${network.conditions.latency} ms`
                : "no network limit";
            const phases = Object.keys(results[0].marks).filter((name) => name !== "running")
                .map((name) => `${name} ${(median(results.map((r) => r.marks[name])) / 1000).toFixed(2)} s`);
            console.log(`  ${network.name.padEnd(30)} BOAM.COM running after ${(ms / 1000).toFixed(2)} s ` +
                        `(median; runs ${results.map((r) => Math.round(r.ms)).join(", ")} ms); ` +
                        `${Math.round(bytes / 1024)} KB transferred; ${limit}`);
            console.log(`  ${"".padEnd(30)} on the way (medians): ${phases.join(", ")}`);
        }
        server.close();
    }
}
process.exit(0);
