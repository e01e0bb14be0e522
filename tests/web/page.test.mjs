// The web page in headless Chromium: it runs BOAM.COM from 127.0.0.1 with
// nothing fetched elsewhere, typed keys reach the program, and the DOS text
// screen shows exactly what the program wrote. A run of the same engine with
// standard output redirected writes what build/boam writes.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import { after, before, test } from "node:test";
import { dos_file, env, guard_ms, host_output, on_path, read_when_complete, run_in_node,
         screen_rows, serve, until, with_retries } from "./harness.mjs";

const puppeteer = createRequire(import.meta.url)("../../web/node_modules/puppeteer-core");

const slogan = "     B\x99\x8EM DUV!";
const second_prompt = "     Enter the number of times to display a message:";
const sum_line = (sum) => `     The sum of your number and 2 is ${sum}!`;

let server;
let browser;

before(async () => {
    server = await serve(env.WEB_ROOT);
    const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  // Chromium's own calls home find no host; the page's server is all there is.
                  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox"); // Chromium refuses to start as root without it
    }
    browser = await puppeteer.launch({
        executablePath: env.CHROMIUM ?? on_path("chromium"),
        args,
        headless: true,
        userDataDir: fs.mkdtempSync("/tmp/boam-chromium-"),
    });
});

after(async () => {
    await browser?.close();
    server?.close();
});

// The page's own player, with one change the test makes before the page's
// script runs: after BOAM.COM, SAVESCR.COM copies the text screen to a file.
function save_the_screen_after_the_program(savescr) {
    let dos;
    Object.defineProperty(window, "Dos", {
        configurable: true,
        get: () => dos,
        set: (player) => {
            dos = (element, options) =>
                player(element, {
                    ...options,
                    dosboxConf: options.dosboxConf.replace(/^BOAM\.COM$/m, "BOAM.COM\nSAVESCR.COM"),
                    initFs: [...options.initFs, { path: "SAVESCR.COM", contents: Uint8Array.from(savescr) }],
                });
        },
    });
}

async function type_line(page, keys) {
    for (const key of keys) {
        if (key === "\n") {
            await page.keyboard.press("Enter");
        } else if (key === "\x1a") {
            await page.keyboard.down("Control");
            await page.keyboard.press("KeyZ");
            await page.keyboard.up("Control");
        } else {
            await page.keyboard.type(key);
        }
        await new Promise((resolve) => setTimeout(resolve, 30));
    }
}

// Loads the page, types `lines` at the DOS console once BOAM.COM runs, and
// returns the text screen as the program left it.
async function session(t, lines, { screenshot } = {}) {
    const page = await browser.newPage();
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    await page.evaluateOnNewDocument(save_the_screen_after_the_program,
                                     Array.from(fs.readFileSync(env.SAVESCR_PATH)));
    try {
        const loading = Date.now();
        await page.goto(server.url);
        await page.waitForFunction(() => window.boamCommands !== undefined, { timeout: guard_ms });
        await until("BOAM.COM to run", () =>
            page.evaluate(() => window.boamCommands.getRunningProgram()).then((p) => p.includes("BOAM")));
        t.diagnostic(`from loading the page to BOAM.COM running: ${Date.now() - loading} ms`);

        await page.click("#dos");
        for (const line of lines) {
            await type_line(page, line);
            await new Promise((resolve) => setTimeout(resolve, 300)); // a person reads the prompt
        }
        // The harness's reader, run in the page against the page's player.
        const screen = await page.evaluate(
            `(${read_when_complete})(window.boamCommands, "SCREEN.BIN", 4000, ${guard_ms})` +
                ".then((bytes) => Array.from(bytes))");
        if (screenshot) {
            fs.writeFileSync(screenshot, await page.evaluate(engine_screenshot, guard_ms), "base64");
        }
        const elsewhere = requests.filter((url) => !url.startsWith(server.url) &&
                                                   !url.startsWith("blob:" + server.url) &&
                                                   !url.startsWith("data:"));
        assert.deepEqual(elsewhere, [], "requests that left 127.0.0.1");
        assert.deepEqual(server.log.missing, [], "requests the page's folder could not answer");
        return screen_rows(Uint8Array.from(screen));
    } finally {
        await page.close();
    }
}

// In the page: the engine's own picture of the screen as a PNG, in base64.
// It is refused until the first frame has arrived, and a frame can be caught
// half redrawn, so the picture counts once two in a row are the same.
async function engine_screenshot(guard) {
    const end = Date.now() + guard;
    let previous = null;
    for (;;) {
        try {
            const image = await window.boamCommands.screenshot();
            const canvas = document.createElement("canvas");
            canvas.width = image.width;
            canvas.height = image.height;
            canvas.getContext("2d").putImageData(image, 0, 0);
            const png = canvas.toDataURL("image/png").split(",")[1];
            if (png === previous) {
                return png;
            }
            previous = png;
        } catch (error) {
            if (Date.now() > end) {
                throw error;
            }
        }
        if (Date.now() > end) {
            throw new Error("the screen never held still for a screenshot");
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

test("answers 40 and 3 typed at the page leave exactly the dialogue on the DOS screen", async (t) => {
    const rows = await session(t, ["40\n", "3\n"], { screenshot: env.SCREENSHOT_PATH });
    // 26 lines in all from a cleared screen, so the first blank line has
    // scrolled away; each answer's Enter is echoed as a line end.
    assert.deepEqual(rows, [
        "",
        "     Enter a number to be added to 2:",
        "     40",
        "",
        "",
        second_prompt,
        "     3",
        "",
        "",
        "     This program uses boam and duv to add",
        "     2 to an input number, and display count",
        "     messages, and beep.  The results are:",
        "",
        slogan,
        slogan,
        slogan,
        "",
        "",
        sum_line(42),
        "",
        "     *********  The end of the boam and duv demonstration  *********",
        "",
        "     This program is brought to you by  B\x99\x8EM DUV!",
        "",
        "",
    ]);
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
        const rows = await session(t, c.lines);
        assert.ok(rows.includes(second_prompt), "the second question is on the screen");
        assert.equal(rows.filter((row) => row === slogan).length, c.slogans, "slogan lines");
        assert.ok(rows.includes(sum_line(c.sum)), `the screen reports ${c.sum}:\n${rows.join("\n")}`);
    });
}

// Standard output redirected, in the engine the page serves.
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
