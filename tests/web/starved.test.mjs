// SPDX-License-Identifier: MIT
// The page on a starved phone: Chromium and the DOS engine in it pinned to
// one core, which two busy loops share with them, a third of a core for the
// page. Round after round of four quick runs, the log tells every line,
// report and bell once, in order, and every bell is seen. No round has a
// time limit of its own; the harness's guard stops a page that hangs.
import os from "node:os";
import { spawn } from "node:child_process";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { four_quick_runs, serve_the_page } from "./page_session.mjs";

const rounds = 10;
// The last core: the test's own process keeps to the others, where it can.
const cpu = os.availableParallelism() - 1;
const busy = [];
let browser;
let server;

before(async () => {
    for (let i = 0; i < 2; ++i) {
        busy.push(spawn("taskset", ["-c", String(cpu), "sh", "-c", "while :; do :; done"], { stdio: "ignore" }));
    }
    browser = await launch("chromium", { cpu });
    server = await serve_the_page();
});

after(async () => {
    for (const loop of busy) {
        loop.kill("SIGKILL");
    }
    await browser?.close();
    server?.close();
});

for (let round = 1; round <= rounds; ++round) {
    test(`on a third of one core, round ${round}: four quick runs, every report and every bell told once and seen`,
         (t) => four_quick_runs(t, browser, server));
}
