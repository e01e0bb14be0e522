// One run of a DOS machine in the player's engine, in a process of its own.
// Reads a job from standard input (JSON: backend, cpu, autoexec, files with
// base64 contents, the names to read back, the engine folder, the result
// file) and writes what the shell printed and the files read back (base64)
// to the result file, then ends at once.
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { createRequire } from "node:module";
import { read_when_complete, temp_dir, until } from "./harness.mjs";

const job = JSON.parse(fs.readFileSync(0, "utf8"));

// The engine scripts are CommonJS, and the player's package says "module",
// so they are run from a folder of their own.
const engine = temp_dir();
for (const name of fs.readdirSync(job.dist)) {
    if (/^(emulators|wdosbox|wdosbox-x)\.(js|wasm)$/.test(name)) {
        fs.copyFileSync(path.join(job.dist, name), path.join(engine, name));
    }
}
fs.writeFileSync(path.join(engine, "package.json"), '{ "type": "commonjs" }');
globalThis.require = createRequire(path.join(engine, "package.json"));
vm.runInThisContext(fs.readFileSync(path.join(engine, "emulators.js"), "utf8"));
const emulators = globalThis.emulators;
emulators.pathPrefix = engine + "/";

// `exit` in the autoexec does not end the engine: the batch echoes a marker
// when it is done, and this process ends once it has seen it.
const marker = "RUN-DONE";
const conf = `[cpu]\ncputype=${job.cpu}\ncycles=max\n[autoexec]\n@echo off\nmount c .\nc:\n` +
             `${job.autoexec}\necho ${marker}\n`;
const commands = await emulators[job.backend]([
    { dosboxConf: conf, jsdosConf: { version: "8" } },
    // Fresh Uint8Arrays: a pooled Node Buffer would hand the engine the
    // whole pool.
    ...job.files.map((f) => ({ path: f.path, contents: Uint8Array.from(Buffer.from(f.base64, "base64")) })),
]);
let printed = "";
commands.events().onStdout((text) => (printed += text));
await until(`${marker} from the engine`, () => printed.includes(marker));

const contents = {};
for (const name of job.read) {
    contents[name] = Buffer.from(await read_when_complete(commands, name)).toString("base64");
}
fs.rmSync(engine, { recursive: true });
fs.writeFileSync(job.result_path, JSON.stringify({ printed, contents }));
process.exit(0);
