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
// script runs: after BOAM.COM, SAVESCR.COM copies the text screen to
// SCREEN.BIN, and after a second run (AGAIN.BAT) to SCREEN2.BIN.
function save_the_screen_after_the_program(savescr) {
    const after_again = (file) => {
        const bat = new TextDecoder().decode(file.contents)
            .replace(/^BOAM\.COM\r$/m, "BOAM.COM\r\nSAVESCR.COM\r\nREN SCREEN.BIN SCREEN2.BIN\r");
        return { ...file, contents: new TextEncoder().encode(bat) };
    };
    let dos;
    Object.defineProperty(window, "Dos", {
        configurable: true,
        get: () => dos,
        set: (player) => {
            dos = (element, options) =>
                player(element, {
                    ...options,
                    dosboxConf: options.dosboxConf.replace(/^BOAM\.COM$/m, "BOAM.COM\nSAVESCR.COM"),
                    initFs: [...options.initFs.map((f) => (f.path === "AGAIN.BAT" ? after_again(f) : f)),
                             { path: "SAVESCR.COM", contents: Uint8Array.from(savescr) }],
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

// As a phone's on-screen keyboard types: each character as text input with
// no key event of its own; Enter and Backspace ("\b") as keys.
async function type_line_as_a_phone(page, keys) {
    for (const key of keys) {
        if (key === "\n") {
            await page.keyboard.press("Enter");
        } else if (key === "\b") {
            await page.keyboard.press("Backspace");
        } else {
            await page.keyboard.sendCharacter(key);
        }
        await new Promise((resolve) => setTimeout(resolve, 30));
    }
}

async function answer(page, lines, typing) {
    for (const line of lines) {
        await typing(page, line);
        await new Promise((resolve) => setTimeout(resolve, 300)); // a person reads the prompt
    }
}

async function saved_screen(page, name) {
    // The harness's reader, run in the page against the page's player.
    const bytes = await page.evaluate(
        `(${read_when_complete})(window.boamCommands, "${name}", 4000, ${guard_ms})` +
            ".then((bytes) => Array.from(bytes))");
    return screen_rows(Uint8Array.from(bytes));
}

function program_running(page) {
    return until("BOAM.COM to run", () =>
        page.evaluate(() => window.boamCommands.getRunningProgram()).then((p) => p.includes("BOAM")));
}

// Loads the page, on `device` from puppeteer's list when one is named, and
// types `lines` at the DOS console once BOAM.COM runs: at the screen after a
// click, or, on a phone, into the answer field after a tap on the screen.
// Returns the text screen as the program left it, and with `again`, the
// screen of a second run started by the page's button.
async function session(t, lines, { device, again, screenshot, phone_picture } = {}) {
    const page = await browser.newPage();
    if (device) {
        await page.emulate(puppeteer.KnownDevices[device]);
    }
    const typing = device ? type_line_as_a_phone : type_line;
    const requests = [];
    page.on("request", (request) => requests.push(request.url()));
    await page.evaluateOnNewDocument(save_the_screen_after_the_program,
                                     Array.from(fs.readFileSync(env.SAVESCR_PATH)));
    try {
        const loading = Date.now();
        await page.goto(server.url);
        await page.waitForFunction(() => window.boamCommands !== undefined, { timeout: guard_ms });
        await program_running(page);
        t.diagnostic(`from loading the page to BOAM.COM running: ${Date.now() - loading} ms`);

        if (device) {
            await page.tap("#dos");
            assert.equal(await page.evaluate(() => document.activeElement?.id), "answer",
                         "a tap on the screen gives the answer field the focus");
        } else {
            await page.click("#dos");
        }
        await answer(page, lines, typing);
        const screens = [await saved_screen(page, "SCREEN.BIN")];
        if (screenshot) {
            fs.writeFileSync(screenshot, await page.evaluate(engine_screenshot, guard_ms), "base64");
        }
        if (phone_picture) {
            await page.evaluate(engine_screenshot, guard_ms); // the screen holds still
            await page.screenshot({ path: phone_picture });
        }
        if (again) {
            await page.waitForSelector("#again:not([hidden])", { timeout: guard_ms });
            await (device ? page.tap("#again") : page.click("#again"));
            await program_running(page);
            await answer(page, again, typing);
            screens.push(await saved_screen(page, "SCREEN2.BIN"));
        }
        const elsewhere = requests.filter((url) => !url.startsWith(server.url) &&
                                                   !url.startsWith("blob:" + server.url) &&
                                                   !url.startsWith("data:"));
        assert.deepEqual(elsewhere, [], "requests that left 127.0.0.1");
        assert.deepEqual(server.log.missing, [], "requests the page's folder could not answer");
        return again ? screens : screens[0];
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

// The whole dialogue on a cleared screen, its last 25 lines: each answer is
// echoed on its own line, indented as the prompt leaves the cursor.
function dialogue_rows(first, second, sum, slogans) {
    const lines = ["", "", "     Enter a number to be added to 2:", `     ${first}`, "", "",
                   second_prompt, `     ${second}`, "", "",
                   "     This program uses boam and duv to add",
                   "     2 to an input number, and display count",
                   "     messages, and beep.  The results are:", "",
                   ...Array(slogans).fill(slogan), "", "", sum_line(sum), "",
                   "     *********  The end of the boam and duv demonstration  *********", "",
                   "     This program is brought to you by  B\x99\x8EM DUV!", "", ""];
    // A dialogue shorter than the screen leaves the rows under it blank.
    return [...lines, ...Array(Math.max(0, 25 - lines.length)).fill("")].slice(-25);
}

const phone = "iPhone 13"; // held upright: 390 px wide, touch, no physical keyboard

test("on a phone: a tap gives the answer field the focus, and 40 and 3 typed there leave exactly the dialogue", async (t) => {
    const rows = await session(t, ["40\n", "3\n"], { device: phone, phone_picture: env.PHONE_PICTURE_PATH });
    assert.deepEqual(rows, dialogue_rows("40", "3", 42, 3));
});

test("on a phone: a line of letters, then a wrong digit taken back with Backspace", async (t) => {
    const rows = await session(t, ["abc\n", "35\b\n"], { device: phone });
    assert.deepEqual(rows, dialogue_rows("abc", "3", 2, 3));
});

test("on a phone: Run again gives a second complete dialogue on a cleared screen", async (t) => {
    const [first, second] = await session(t, ["40\n", "3\n"], { device: phone, again: ["7\n", "2\n"] });
    assert.deepEqual(first, dialogue_rows("40", "3", 42, 3));
    assert.deepEqual(second, dialogue_rows("7", "2", 9, 2));
});

test("Run again clears the screen: a second dialogue shorter than a screen leaves nothing of the first", async (t) => {
    const [first, second] = await session(t, ["40\n", "3\n"], { again: ["7\n", "0\n"] });
    assert.deepEqual(first, dialogue_rows("40", "3", 42, 3));
    assert.deepEqual(second, dialogue_rows("7", "0", 9, 0));
    assert.equal(second.slice(23).join(""), "", "the last two rows are blank");
});

// Where the page's parts sit on `device`, once the player has drawn.
async function layout(device) {
    const page = await browser.newPage();
    try {
        await page.emulate(puppeteer.KnownDevices[device]);
        await page.goto(server.url);
        await page.waitForFunction(() => window.boamCommands !== undefined, { timeout: guard_ms });
        return await page.evaluate(() => {
            const box = (id) => document.getElementById(id).getBoundingClientRect();
            const body = getComputedStyle(document.body);
            return { page_width: document.documentElement.scrollWidth, view_width: innerWidth,
                     view_height: innerHeight, screen: box("dos").toJSON(), keys: box("keys").toJSON(),
                     content_width: document.body.clientWidth - parseFloat(body.paddingLeft) -
                                    parseFloat(body.paddingRight) };
        });
    } finally {
        await page.close();
    }
}

test("on a phone held upright: nothing runs past its width, and the screen takes the content's width", async () => {
    const where = await layout(phone);
    assert.equal(where.view_width, 390);
    assert.ok(where.page_width <= where.view_width, `the page is ${where.page_width} px wide`);
    assert.ok(Math.abs(where.screen.width - where.content_width) < 1,
              `the screen is ${where.screen.width} px of ${where.content_width}`);
});

test("on a phone held sideways: the screen and the answer field fit its height together", async () => {
    const where = await layout(`${phone} landscape`);
    assert.ok(where.page_width <= where.view_width, `the page is ${where.page_width} px wide`);
    const together = where.keys.bottom - where.screen.top;
    assert.ok(together <= where.view_height, `${together} px of ${where.view_height}`);
    assert.ok(where.screen.height > where.view_height / 2, "the screen takes most of the height");
});
