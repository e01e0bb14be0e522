// SPDX-License-Identifier: MIT
// The three browser engines the page is tested in, behind one shape:
//
//   const browser = await launch("chromium" | "firefox" | "webkit"[, { cpu }]);
//   const page = await browser.open(url);
//   await page.evaluate(fn, ...args);   // fn runs in the page; a promise is awaited
//   await page.click(selector);
//   await page.type(text);              // each character a key of its own
//   await page.press("Enter" | "Backspace" | "Ctrl-Z");
//   await page.close();  await browser.close();
//
// Chromium and Firefox are driven by puppeteer-core (Firefox over WebDriver
// BiDi), WebKit by WebKitWebDriver and its MiniBrowser, through
// selenium-webdriver, on the X display that xvfb-run gives the test. Only
// starting a browser and sending keys differ from engine to engine.
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { createRequire } from "node:module";
import { env, guard_ms, on_path, remove_dir, temp_dir, until } from "./harness.mjs";

const require = createRequire(new URL("../../web/", import.meta.url));
const puppeteer = require("puppeteer-core");

// A browser's own folder: its profile, and a home and a runtime folder, so
// that neither the browser nor its sound and font libraries write anywhere
// else. Removed when the browser is closed, or when this process ends should
// the browser crash first.
function browser_folder(name) {
    const folder = temp_dir(`boam-${name}`);
    const [profile, home, runtime] = ["profile", "home", "runtime"].map((part) => path.join(folder, part));
    for (const made of [profile, home, runtime]) {
        fs.mkdirSync(made, { mode: 0o700 });
    }
    return { folder, profile, env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: runtime } };
}

// Chromium with no first-run pages and no calls home, headless or not.
export function chromium_quiet_args() {
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  // Chromium's own calls home find no host; the page's server is all there is.
                  "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox"); // Chromium refuses to start as root without it
    }
    return args;
}

// Firefox with no update checks, telemetry or captive-portal probes: nothing
// but the page's own server is reachable.
export const firefox_quiet_prefs = { "network.captive-portal-service.enabled": false,
                                     "network.connectivity-service.enabled": false,
                                     "app.update.enabled": false,
                                     "datareporting.policy.dataSubmissionEnabled": false };

// With `cpu`, Chromium and every process it starts run on that core alone;
// with `minimum_font_px`, its profile sets that minimum font size, as a
// visitor sets it in the browser's settings.
function chromium_options({ cpu, minimum_font_px } = {}) {
    const own = browser_folder("chromium");
    if (minimum_font_px !== undefined) {
        fs.mkdirSync(path.join(own.profile, "Default"));
        fs.writeFileSync(path.join(own.profile, "Default", "Preferences"),
                         JSON.stringify({ webkit: { webprefs: { minimum_font_size: minimum_font_px } } }));
    }
    let executablePath = env.CHROMIUM ?? on_path("chromium");
    if (cpu !== undefined) {
        const pinned = path.join(own.folder, "chromium-on-one-core");
        fs.writeFileSync(pinned, `#!/bin/sh\nexec taskset -c ${cpu} "${executablePath}" "$@"\n`, { mode: 0o755 });
        executablePath = pinned;
    }
    return { browser: "chrome", executablePath, args: ["--headless", ...chromium_quiet_args()],
             userDataDir: own.profile, env: own.env, folder: own.folder };
}

// `prefs`: more of Firefox's preferences, as a visitor sets them.
function firefox_options({ prefs } = {}) {
    const own = browser_folder("firefox");
    return { browser: "firefox", protocol: "webDriverBiDi", executablePath: env.FIREFOX ?? on_path("firefox-esr"),
             userDataDir: own.profile, env: own.env, folder: own.folder,
             extraPrefsFirefox: { ...firefox_quiet_prefs, ...prefs } };
}

async function launch_puppeteer({ folder, ...options }) {
    const browser = await puppeteer.launch({ headless: true, ...options });
    return {
        // `before_load(page)` may set up the puppeteer page before it loads.
        async open(url, { device, before_load } = {}) {
            const page = await browser.newPage();
            const requests = [];
            page.on("request", (request) => requests.push(request.url()));
            if (device) {
                await page.emulate(puppeteer.KnownDevices[device]);
            }
            await before_load?.(page);
            await page.goto(url);
            return {
                requests,
                puppeteer: page,
                evaluate: (fn, ...args) => page.evaluate(fn, ...args),
                click: (selector) => page.click(selector),
                async type(text) {
                    for (const c of text) {
                        await page.keyboard.type(c);
                    }
                },
                async press(name) {
                    if (name === "Ctrl-Z") {
                        await page.keyboard.down("Control");
                        await page.keyboard.press("KeyZ");
                        await page.keyboard.up("Control");
                    } else {
                        await page.keyboard.press(name);
                    }
                },
                close: () => page.close(),
            };
        },
        async close() {
            await browser.close();
            remove_dir(folder);
        },
    };
}

function free_port() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer().listen(0, "127.0.0.1", () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
        probe.on("error", reject);
    });
}

// WebKitGTK's MiniBrowser, where Debian puts it.
function minibrowser() {
    if (env.MINIBROWSER) {
        return env.MINIBROWSER;
    }
    const lib = "/usr/lib";
    for (const dir of fs.readdirSync(lib)) {
        for (const webkit of ["webkit2gtk-4.1", "webkit2gtk-4.0", "webkitgtk-6.0"]) {
            const candidate = `${lib}/${dir}/${webkit}/MiniBrowser`;
            if (fs.existsSync(candidate)) {
                return candidate;
            }
        }
    }
    throw new Error("WebKitGTK's MiniBrowser is not installed (Debian package webkit2gtk-driver)");
}

// A call to WebKitWebDriver, failed should it not answer within the guard:
// the driver can wait for ever on a MiniBrowser that died.
function guarded(what, call, ms = guard_ms) {
    let timer;
    const silence = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`WebKitWebDriver never answered ${what}`)), ms);
    });
    return Promise.race([call, silence]).finally(() => clearTimeout(timer));
}

async function launch_webkit() {
    const { Builder, By, Key } = require("selenium-webdriver");
    const port = await free_port();
    const own = browser_folder("webkit");
    // Each MiniBrowser the driver starts has the driver's home and runtime
    // folder, and the profile it makes goes there too.
    const server = spawn(env.WEBKIT_WEBDRIVER ?? on_path("WebKitWebDriver"), [`--port=${port}`],
                         { stdio: "ignore", env: { ...own.env, TMPDIR: own.profile } });
    const ended = new Promise((resolve) => server.on("exit", resolve));
    const address = `http://127.0.0.1:${port}`;
    await until("WebKitWebDriver to listen", () =>
        fetch(`${address}/status`).then((r) => r.ok, () => false), guard_ms);
    const keys = { Enter: Key.ENTER, Backspace: Key.BACK_SPACE };
    const sessions = [];
    return {
        // `window`: { width, height }, the window's size before the page loads.
        async open(url, { window } = {}) {
            // A session a page: each a MiniBrowser of its own, as each puppeteer
            // page is a fresh tab.
            // A MiniBrowser that never comes up is given up for a second one.
            let driver;
            for (let tries = 1; !driver; ++tries) {
                const starting = new Builder().usingServer(address).withCapabilities({
                    browserName: "MiniBrowser",
                    "webkitgtk:browserOptions": { binary: minibrowser(), args: ["--automation"] },
                }).build();
                driver = await guarded("a new session", starting).catch((error) => {
                    if (tries === 2) {
                        throw error;
                    }
                });
            }
            sessions.push(driver);
            await guarded("the script timeout", driver.manage().setTimeouts({ script: guard_ms }));
            if (window) {
                await guarded("the window's size", driver.manage().window().setRect(window));
            }
            await guarded(`the page ${url}`, driver.get(url));
            // Keys go to whatever has the focus, the page itself too, as a
            // keyboard's do.
            const keyboard = (...keys) => driver.actions().sendKeys(...keys).perform();
            return {
                // Past the driver's own script timeout.
                evaluate: (fn, ...args) => guarded("a script", driver.executeScript(fn, ...args), 2 * guard_ms),
                click: async (selector) => {
                    // Under load WebKitWebDriver now and then answers a click
                    // with an "unknown error" and no message; a click on the
                    // same element again is what a visitor would do.
                    const element = await driver.findElement(By.css(selector));
                    await element.click().catch(async (error) => {
                        if (error.name !== "WebDriverError" || error.message !== "") {
                            throw error;
                        }
                        await new Promise((resolve) => setTimeout(resolve, 200));
                        await element.click();
                    });
                },
                async type(text) {
                    for (const c of text) {
                        await keyboard(c);
                    }
                },
                async press(name) {
                    if (name === "Ctrl-Z") {
                        await driver.actions().keyDown(Key.CONTROL).sendKeys("z").keyUp(Key.CONTROL).perform();
                    } else {
                        await keyboard(keys[name]);
                    }
                },
                async close() {
                    sessions.splice(sessions.indexOf(driver), 1);
                    await guarded("the end of a session", driver.quit());
                },
            };
        },
        async close() {
            for (const driver of sessions) {
                await driver.quit().catch(() => {});
            }
            server.kill();
            await ended;
            remove_dir(own.folder);
        },
    };
}

// `options`: for Chromium, { cpu, minimum_font_px }, the one core it runs
// on and the minimum font size; for Firefox, { prefs }.
export function launch(name, options) {
    switch (name) {
    case "chromium":
        return launch_puppeteer(chromium_options(options));
    case "firefox":
        return launch_puppeteer(firefox_options(options));
    case "webkit":
        return launch_webkit();
    default:
        throw new Error(`no browser engine named ${name}`);
    }
}
