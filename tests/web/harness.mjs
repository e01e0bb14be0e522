// Shared by the web tests: the host program's output for comparison, the
// js-dos engines run in Node, a static server on 127.0.0.1 that notes every
// request, and reading back the DOS text screen.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import { createRequire } from "node:module";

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

export function temp_dir() {
    return fs.mkdtempSync(path.join(os.tmpdir(), "boam-web-"));
}

// What build/boam writes to a file for the same input.
export function host_output(input) {
    const dir = temp_dir();
    fs.writeFileSync(path.join(dir, "in"), input, "latin1");
    const out = execFileSync("sh", ["-c", `exec "$0" <in`, env.BOAM_PATH],
                             { cwd: dir, maxBuffer: 1 << 26 });
    fs.rmSync(dir, { recursive: true });
    return out;
}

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
// tried again, at most twice. A pass always rests on the checked bytes.
export async function with_retries(t, attempt) {
    for (let tries = 1; ; ++tries) {
        try {
            return await attempt();
        } catch (error) {
            if (tries === 3) {
                throw error;
            }
            t.diagnostic(`engine run ${tries} failed, trying again: ${error.message}`);
        }
    }
}

// Files a DOS machine gets on drive C, as fresh Uint8Arrays: a Node Buffer
// would hand the engine its whole pooled memory.
export function dos_file(name, bytes) {
    return { path: name, contents: Uint8Array.from(bytes) };
}

// The player's engines in Node. The engine scripts are CommonJS, and the
// player's package says "module", so they are run from a folder of their own.
let emulators = null;
function node_emulators() {
    if (emulators === null) {
        const dir = temp_dir();
        const dist = path.join(env.JS_DOS_DIST, "emulators");
        for (const name of fs.readdirSync(dist)) {
            if (/^(emulators|wdosbox|wdosbox-x)\.(js|wasm)$/.test(name)) {
                fs.copyFileSync(path.join(dist, name), path.join(dir, name));
            }
        }
        fs.writeFileSync(path.join(dir, "package.json"), '{ "type": "commonjs" }');
        globalThis.require = createRequire(path.join(dir, "package.json"));
        vm.runInThisContext(fs.readFileSync(path.join(dir, "emulators.js"), "utf8"));
        emulators = globalThis.emulators;
        emulators.pathPrefix = dir + "/";
    }
    return emulators;
}

// Runs `autoexec` (which must end by echoing `marker`) on a DOS machine with
// `files` on drive C; returns what the shell printed and the named files.
export async function run_in_node(backend, { cpu = "auto", autoexec, files, marker, read }) {
    const conf = `[cpu]\ncputype=${cpu}\ncycles=max\n[autoexec]\n@echo off\nmount c .\nc:\n${autoexec}\necho ${marker}\n`;
    const commands = await node_emulators()[backend]([
        { dosboxConf: conf, jsdosConf: { version: "8" } },
        ...files,
    ]);
    try {
        let printed = "";
        commands.events().onStdout((text) => (printed += text));
        await until(`${marker} from the engine`, () => printed.includes(marker));
        const contents = {};
        for (const name of read) {
            contents[name] = Buffer.from(await read_when_complete(commands, name));
        }
        return { printed, contents };
    } finally {
        await commands.exit();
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

// A static server for `root` on 127.0.0.1 that notes every request it could
// not answer.
export async function serve(root) {
    const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                    ".wasm": "application/wasm" };
    const log = { missing: [] };
    const server = http.createServer((request, response) => {
        let file = path.join(root, decodeURIComponent(new URL(request.url, "http://h").pathname));
        if (file.endsWith("/")) {
            file = path.join(file, "index.html");
        }
        fs.readFile(file, (error, data) => {
            if (error) {
                log.missing.push(request.url);
                response.writeHead(404).end();
                return;
            }
            response.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
            response.end(data);
        });
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    return { url: `http://127.0.0.1:${server.address().port}/`, log, close: () => server.close() };
}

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
