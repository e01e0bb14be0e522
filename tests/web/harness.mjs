// SPDX-License-Identifier: MIT
// Shared by the web tests: the host program's output for comparison, the
// player's engines run in Node, a static server on 127.0.0.1 that notes every
// request, and reading back the DOS text screen.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import { createRequire } from "node:module";
import { declared_policy, static_files } from "../../tools/serve_web.mjs";

export const env = process.env;

// Long enough for any machine; only a hung engine or page reaches it.
export const guard_ms = 60000;

// A command's full path, found on PATH as a shell would.
export function on_path(name) {
    for (const dir of (env.PATH ?? "").split(":")) {
        const candidate = path.join(dir || ".", name);
        try {
            fs.accessSync(candidate, fs.constants.X_OK);
            return candidate;
        } catch {
            // not in this folder
        }
    }
    throw new Error(`${name} is not on PATH`);
}

// The folders temp_dir made and remove_dir has not removed yet: whatever is
// left of them when this process ends, after a failed test or a crashed
// browser too, is removed then.
const made = new Set();
process.on("exit", () => made.forEach(remove_dir));

// A folder of temp_dir's removed, with all in it, and forgotten.
export function remove_dir(folder) {
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 3 });
    made.delete(folder);
}

// A new folder in the temporary folder, or in `base`, `name` and six
// characters; the caller may remove it sooner with remove_dir.
export function temp_dir(name = "boam-web", base = os.tmpdir()) {
    const folder = fs.mkdtempSync(path.join(base, `${name}-`));
    made.add(folder);
    return folder;
}

// The player's engine, loaded into this process from `dist`, its folder of
// engines. The engine scripts are CommonJS, and the player's package says
// "module", so they run from a folder of their own, which the caller removes
// with remove_dir.
export function engine_in_node(dist) {
    const folder = temp_dir();
    for (const name of fs.readdirSync(dist)) {
        if (/^(emulators|wdosbox|wdosbox-x)\.(js|wasm)$/.test(name)) {
            fs.copyFileSync(path.join(dist, name), path.join(folder, name));
        }
    }
    fs.writeFileSync(path.join(folder, "package.json"), '{ "type": "commonjs" }');
    globalThis.require = createRequire(path.join(folder, "package.json"));
    vm.runInThisContext(fs.readFileSync(path.join(folder, "emulators.js"), "utf8"));
    globalThis.emulators.pathPrefix = folder + "/";
    return { emulators: globalThis.emulators, folder };
}

// What build/boam writes to a file for the same input.
export function host_output(input) {
    const dir = temp_dir();
    fs.writeFileSync(path.join(dir, "in"), input, "latin1");
    const out = execFileSync("sh", ["-c", `exec "$0" <in`, env.BOAM_PATH],
                             { cwd: dir, maxBuffer: 1 << 26 });
    remove_dir(dir);
    return out;
}

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function until(what, check, ms = guard_ms) {
    const end = Date.now() + ms;
    for (;;) {
        const value = await check();
        if (value) {
            return value;
        }
        if (Date.now() > end) {
            throw new Error(`gave up waiting for ${what}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// An engine can fail on its own (a crash, a hang); such a run is reported and
// tried again, `tries` times in all. A pass always rests on the checked bytes.
export async function with_retries(t, attempt, tries = 3) {
    for (let run = 1; ; ++run) {
        try {
            return await attempt();
        } catch (error) {
            if (run === tries) {
                throw error;
            }
            t.diagnostic(`engine run ${run} failed, trying again: ${error.message}`);
        }
    }
}

// A file for drive C of a DOS machine run by run_in_node.
export function dos_file(name, bytes) {
    return { path: name, base64: Buffer.from(bytes).toString("base64") };
}

// Runs `autoexec` on a DOS machine of the player's engine `backend`, with
// `files` on drive C, and returns what the shell printed and the files named
// in `read`. The engine runs in a process of its own (engine_run.mjs): an
// engine that crashes, as DOSBox-X at times does even after its run has
// ended, takes only that process with it, and the run can be tried again.
export async function run_in_node(backend, { cpu = "auto", autoexec, files, read }) {
    const dir = temp_dir();
    const result_path = path.join(dir, "result.json");
    const job = { backend, cpu, autoexec, files, read, result_path,
                  dist: path.join(env.JS_DOS_DIST, "emulators") };
    try {
        // The engine logs on standard output, so the result comes in a file.
        await new Promise((resolve, reject) => {
            const engine = spawn(process.execPath, [new URL("engine_run.mjs", import.meta.url).pathname],
                                 { stdio: ["pipe", "ignore", "ignore"] });
            const guard = setTimeout(() => engine.kill("SIGKILL"), guard_ms);
            engine.on("error", reject);
            engine.on("exit", (status, signal) => {
                clearTimeout(guard);
                if (status === 0) {
                    resolve();
                } else {
                    reject(new Error(`the engine's process ended with ${signal ?? `status ${status}`}`));
                }
            });
            engine.stdin.end(JSON.stringify(job));
        });
        const result = JSON.parse(fs.readFileSync(result_path, "utf8"));
        const contents = {};
        for (const [name, base64] of Object.entries(result.contents)) {
            contents[name] = Buffer.from(base64, "base64");
        }
        return { printed: result.printed, contents };
    } finally {
        remove_dir(dir);
    }
}

// A read of a file that does not exist yet never settles, and every later
// read of that name returns the same stuck promise: wait until the tree
// lists the file, at `size` bytes or at a size that no longer changes, then
// read it once. Self-contained, so that a test can also run it in a page.
export async function read_when_complete(commands, name, size, guard = guard_ms) {
    const end = Date.now() + guard;
    for (let last = -1; ; ) {
        const tree = await commands.fsTree();
        const node = (tree.nodes ?? []).find((n) => n.name === name);
        const now = node ? node.size : -1;
        if (now >= 0 && (size === undefined ? now === last : now === size)) {
            return commands.fsReadFile(name);
        }
        if (Date.now() > end) {
            throw new Error(`${name} never appeared on drive C`);
        }
        last = now;
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// In the page, run as soon as its policy is declared: each breach of the
// policy is noted, for the tests to find none.
function note_policy_breaches() {
    window.boamBreaches = [];
    document.addEventListener("securitypolicyviolation", (event) =>
        window.boamBreaches.push(`${event.effectiveDirective}: ${event.blockedURI || "inline"}`));
}

// The page's folder on 127.0.0.1, served as a static host serves it, noting
// every request it could not answer and every breach of the page's policy.
// The policy is sent as a header too, with an address for the browser's
// reports, unless `policy_header` is false. A `first_module`, a module of its
// own put in index.html before the page's main module, runs after the page's
// deferred scripts and before its modules; `refuse(path)` answers 404 for
// what it names; `rewrite_page(html)` may change the page further;
// `hold(path, request, response)` may answer a request itself, and returns
// true when it has; `slow(path)` gives the milliseconds the host waits
// before it answers, as over a slow network; `scripts` are more scripts for
// the tests, by path. With `aids` false, the page is served as the build
// wrote it, without the tests' scripts, as for a visit with the host gone,
// where they could not load.
export async function serve(root, { first_module = "", refuse, rewrite_page, hold, slow, policy_header = true,
                                    scripts = {}, aids: with_aids = true } = {}) {
    const log = { missing: [], breaches: [] };
    const aids = { "/test-breaches.js": `(${note_policy_breaches})();`, "/test-first-module.js": first_module,
                   ...scripts };
    const page = (body) => {
        const html = body.toString("utf8")
            .replace(/(<meta http-equiv="Content-Security-Policy"[^>]*>)/,
                     '$1\n  <script src="test-breaches.js"></script>')
            .replace(/<script type="module" id="page-script">/,
                     '<script type="module" src="test-first-module.js"></script>\n$&');
        return rewrite_page ? rewrite_page(html) : html;
    };
    const policy = (html) => policy_header && `${declared_policy(html)}; report-uri /policy-breaches`;
    const files = static_files(root, { missing: (url) => log.missing.push(url), refuse,
                                       rewrite_page: with_aids ? page : rewrite_page, policy });
    const server = http.createServer((request, response) => {
        const { pathname } = new URL(request.url, "http://host");
        // The aids beside every copy of the page, in whatever folder.
        const aid = `/${pathname.split("/").pop()}`;
        if (aid in aids) {
            response.writeHead(200, { "Content-Type": "text/javascript" });
            response.end(aids[aid]);
        } else if (pathname === "/policy-breaches") {
            let report = "";
            request.on("data", (chunk) => (report += chunk));
            request.on("end", () => {
                log.breaches.push(report);
                response.writeHead(204).end();
            });
        } else if (!hold?.(pathname, request, response)) {
            const wait_ms = slow?.(pathname) ?? 0;
            if (wait_ms > 0) {
                setTimeout(() => files(request, response), wait_ms);
            } else {
                files(request, response);
            }
        }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    // Closed, the host is gone: connections kept alive end too.
    return { url: `http://127.0.0.1:${server.address().port}/`, log,
             close: () => (server.close(), server.closeAllConnections()) };
}

// What a build's page at `root` names: the files DOS needs (its dos-files,
// { machine, program }, each { url, size }), by its name in the build, which
// carries its content.
export function page_names(root) {
    const page = fs.readFileSync(path.join(root, "index.html"), "utf8");
    return JSON.parse(/<script type="application\/json" id="dos-files">([^<]*)<\/script>/.exec(page)[1]);
}

// `html`, a page, with the copies of the machine and the program it carries
// damaged, one base64 digit of each changed, as on a way that changed the
// page: the page then loads the files of their own names, as before it
// carried them.
export const own_copies_damaged = (html) =>
    html.replace(/("bytes": ")(.)/g, (_, before, digit) => before + (digit === "A" ? "B" : "A"));

// The text screen as 25 rows of code page 437 bytes (a latin1 string each),
// without the attribute bytes and without trailing blanks.
export function screen_rows(video_memory) {
    const rows = [];
    for (let row = 0; row < 25; ++row) {
        let text = "";
        for (let column = 0; column < 80; ++column) {
            text += String.fromCharCode(video_memory[(row * 80 + column) * 2]);
        }
        rows.push(text.trimEnd());
    }
    return rows;
}
