// SPDX-License-Identifier: MIT
// One run of a DOS machine in the player's engine, in a process of its own.
// Reads a job from standard input (JSON: backend, cpu, autoexec, files with
// base64 contents, the names to read back, the engine folder, the result
// file) and writes what the shell printed and the files read back (base64)
// to the result file, then ends at once.
import fs from "node:fs";
import { engine_in_node, read_when_complete, remove_dir, until } from "./harness.mjs";

const job = JSON.parse(fs.readFileSync(0, "utf8"));

const { emulators, folder } = engine_in_node(job.dist);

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
remove_dir(folder);
fs.writeFileSync(job.result_path, JSON.stringify({ printed, contents }));
process.exit(0);
