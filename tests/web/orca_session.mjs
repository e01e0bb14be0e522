// SPDX-License-Identifier: MIT
// A real screen reader on a desktop of the test's own: an X display (Xvfb),
// a D-Bus session bus and the accessibility bus, speech-dispatcher speaking
// to its dummy output with ALSA's null device, Orca with a debug file whose
// "SPEECH OUTPUT" lines are what it spoke, and a browser showing the page.
// Keys are real X key events (xdotool). Everything runs with a fresh home and
// XDG folders, and every process started here is ended by its own id, with
// what it started in its process group.
//
//   const desktop = await start_desktop();
//   const browser = await desktop.open("firefox" | "chromium", url);
//   await desktop.keys("Tab");  await desktop.type("40");
//   desktop.spoken();           // what Orca has said so far, utterance by utterance
//   await desktop.close();
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { chromium_quiet_args, firefox_quiet_prefs } from "./browsers.mjs";
import { env, guard_ms, on_path, pause, remove_dir, temp_dir, until } from "./harness.mjs";

// One Orca per user at a time: two would speak over each other and share
// settings. Wait for one of another test or session to end, or refuse.
async function no_other_orca() {
    const others = () => {
        try {
            return execFileSync("pgrep", ["-u", String(process.getuid()), "-x", "orca"], { encoding: "utf8" }).trim();
        } catch {
            return ""; // pgrep found none
        }
    };
    try {
        await until("another Orca of this user to end", () => others() === "", guard_ms);
    } catch {
        throw new Error(`another Orca of this user is running (${others()}); one at a time`);
    }
}

// The folders of a fresh user: home, the XDG folders, and a runtime folder
// only the user may enter; speech-dispatcher set to its dummy output, and
// ALSA to its null device, so that nothing needs a sound card.
//
// Its TMPDIR is a folder of its own in /tmp, removed with the rest: Chromium
// puts its singleton socket there, and a socket's path may be no longer than
// 107 bytes, which the suite's temporary folder inside a deep build would pass.
function fresh_user(root) {
    const folders = {};
    for (const name of ["home", "config", "data", "cache", "runtime"]) {
        folders[name] = path.join(root, name);
        fs.mkdirSync(folders[name], { mode: 0o700 });
    }
    folders.tmp = temp_dir("boam-orca-tmp", "/tmp");
    fs.mkdirSync(path.join(folders.config, "speech-dispatcher"));
    fs.writeFileSync(path.join(folders.config, "speech-dispatcher", "speechd.conf"),
                     'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "alsa"\n');
    fs.writeFileSync(path.join(folders.home, ".asoundrc"), "pcm.!default { type null }\n");
    return {
        ...env, HOME: folders.home, XDG_CONFIG_HOME: folders.config, XDG_DATA_HOME: folders.data,
        XDG_CACHE_HOME: folders.cache, XDG_RUNTIME_DIR: folders.runtime, TMPDIR: folders.tmp,
        // GTK programs, Firefox among them, take part in the accessibility bus.
        GTK_MODULES: "gail:atk-bridge", NO_AT_BRIDGE: "0", ACCESSIBILITY_ENABLED: "1",
    };
}

// A line an output of `child` gives at its start, such as an address.
function first_line(stream) {
    return new Promise((resolve, reject) => {
        let text = "";
        stream.on("data", (chunk) => {
            text += chunk;
            if (text.includes("\n")) {
                resolve(text.split("\n")[0].trim());
            }
        });
        stream.on("end", () => reject(new Error("ended before its first line")));
    });
}

// Orca's debug file, utterance by utterance: each "SPEECH OUTPUT: '…'" up
// to the settings Orca notes after it, over several lines where it spoke a
// line break. Orca's echo of a key typed is noted as the key's name and a
// space, then a space before the settings ("'7 ' {"); with `echoes`, those
// are kept too.
export function utterances(debug, { echoes = false } = {}) {
    return [...debug.matchAll(/SPEECH OUTPUT: '([\s\S]*?)'( ?)\{'established'/g)]
        .filter((match) => echoes || match[2] === "")
        .map((match) => match[1].trim());
}

export async function start_desktop() {
    await no_other_orca();
    const root = temp_dir("boam-orca");
    const user = fresh_user(root);
    let debug = ""; // what Orca has noted so far
    const started = [];
    const start = (command, args, options = {}) => {
        const child = spawn(command.startsWith("/") ? command : on_path(command), args, { env: user, detached: true,
                                                      stdio: ["ignore", "ignore", "ignore"], ...options });
        child.on("error", () => {});
        started.push(child);
        return child;
    };
    const close = async () => {
        // What Orca noted, kept in the build for a look after a failure.
        if (env.ORCA_DEBUG_COPY) {
            fs.writeFileSync(env.ORCA_DEBUG_COPY, debug);
        }
        for (const child of started.reverse()) {
            if (child.exitCode === null && child.signalCode === null) {
                const ended = new Promise((resolve) => child.once("exit", resolve));
                try {
                    process.kill(-child.pid, "SIGTERM");
                } catch {
                    // already gone
                }
                await Promise.race([ended, pause(3000)]);
                try {
                    process.kill(-child.pid, "SIGKILL");
                } catch {
                    // ended on SIGTERM
                }
            }
        }
        remove_dir(root);
        remove_dir(user.TMPDIR);
    };
    // Should the test process end without closing, as on Ctrl-C, nothing it
    // started outlives it: each is told to end, and each removes what it
    // made, such as the accessibility bus its socket.
    const end_all = () => {
        for (const child of started.filter((c) => c.exitCode === null && c.signalCode === null)) {
            try {
                process.kill(-child.pid, "SIGTERM");
            } catch {
                // already gone
            }
        }
    };
    process.once("exit", end_all);
    for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
        process.once(signal, () => process.exit(1));
    }
    try {
        const xvfb = start("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                           { stdio: ["ignore", "ignore", "ignore", "pipe"] });
        user.DISPLAY = `:${await first_line(xvfb.stdio[3])}`;
        const bus = start("dbus-daemon", ["--session", "--nofork", "--print-address=1"],
                          { stdio: ["ignore", "pipe", "ignore"] });
        user.DBUS_SESSION_BUS_ADDRESS = await first_line(bus.stdout);
        start("/usr/libexec/at-spi-bus-launcher", ["--launch-immediately"]);
        start("speech-dispatcher", ["--run-single", "--timeout", "0"]);
        await until("speech-dispatcher to listen", () =>
            fs.existsSync(path.join(user.XDG_RUNTIME_DIR, "speech-dispatcher", "speechd.sock")));
        // Orca writes its debug file through a buffer that it fills before it
        // writes, unless the file is a terminal: so it writes to one, the
        // terminal that script(1) makes, and script passes each line on at
        // once.
        const orca = start("script", ["--quiet", "--flush", "--command", "exec orca --debug-file /dev/tty",
                                      "/dev/null"], { stdio: ["pipe", "pipe", "ignore"] });
        orca.stdout.setEncoding("utf8");
        orca.stdout.on("data", (chunk) => (debug += chunk.replace(/\r\n/g, "\n")));
        const spoken = () => utterances(debug);
        await until("Orca to speak", () => spoken().includes("Screen reader on."));
        const xdotool = (...args) => new Promise((resolve, reject) => {
            const child = spawn(on_path("xdotool"), args, { env: user, stdio: "ignore" });
            child.on("exit", (status) => (status === 0 ? resolve() : reject(new Error(`xdotool ${args.join(" ")}`))));
        });
        // Whether Orca, in a web page, passes keys on to the focused control,
        // as it last noted.
        const in_focus_mode = () => {
            const noted = [...debug.matchAll(/_inFocusMode: (True|False)/g)];
            return noted.at(-1)?.[1] === "True";
        };
        let browser = null;
        let browser_output = null; // what the browser writes on its standard error
        return {
            spoken,
            in_focus_mode,
            // How the browser fares, for a test that waits for it in vain.
            browser_state() {
                if (!browser) {
                    return "no browser was started";
                }
                const ended = browser.exitCode ?? browser.signalCode;
                const words = fs.readFileSync(browser_output, "utf8").trim().split("\n").slice(-8).join("\n");
                return `the browser ${ended === null ? "runs" : `ended (${ended})`}; its last words:\n${words}`;
            },
            async open(name, url) {
                const profile = path.join(root, `${name}-profile`);
                fs.mkdirSync(profile);
                browser_output = path.join(root, `${name}.err`);
                const errors = fs.openSync(browser_output, "w");
                const stdio = ["ignore", "ignore", errors];
                if (name === "firefox") {
                    // No calls home, and, shown on a desktop, no first-run
                    // pages or questions either.
                    const prefs = { ...firefox_quiet_prefs, "browser.shell.checkDefaultBrowser": false,
                                    "browser.startup.homepage_override.mstone": "ignore",
                                    "toolkit.telemetry.reportingpolicy.firstRun": false,
                                    "browser.aboutwelcome.enabled": false, "browser.newtabpage.enabled": false,
                                    "media.autoplay.default": 0 };
                    fs.writeFileSync(path.join(profile, "user.js"), Object.entries(prefs)
                        .map(([pref, value]) => `user_pref(${JSON.stringify(pref)}, ${JSON.stringify(value)});`)
                        .join("\n"));
                    browser = start(env.FIREFOX ?? "firefox-esr", ["--no-remote", "--profile", profile, url], { stdio });
                } else {
                    browser = start(env.CHROMIUM ?? "chromium", [
                        ...chromium_quiet_args(), "--force-renderer-accessibility", `--user-data-dir=${profile}`,
                        "--no-default-browser-check", "--window-size=1200,1000", "--window-position=0,0", url],
                        { stdio });
                }
                fs.closeSync(errors); // the browser has its own
            },
            // Keys as X key events, to the window under the pointer.
            keys: (...names) => xdotool("key", "--delay", "150", ...names),
            type: (text) => xdotool("type", "--delay", "150", text),
            point: () => xdotool("mousemove", "600", "500"),
            close,
        };
    } catch (error) {
        await close();
        throw error;
    }
}
