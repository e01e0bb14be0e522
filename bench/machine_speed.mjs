// SPDX-License-Identifier: MIT
// Instructions per second of the machine as wasm, under Node: the loop of
// machine_loop.h, run in the page's budgets.
import fs from "node:fs";

const [wasm_path, header_path] = process.argv.slice(2);
const bytes = [...fs.readFileSync(header_path, "utf8").matchAll(/0x([0-9A-F]{2}),/g)].map((m) => parseInt(m[1], 16));
const { instance } = await WebAssembly.instantiate(fs.readFileSync(wasm_path));
const m = instance.exports;
new Uint8Array(m.memory.buffer, m.program_buffer(), bytes.length).set(bytes);
m.load(3, bytes.length);
const start = performance.now();
while (m.run(1 << 20) === 0) {
    // budgets of a million instructions
}
const seconds = (performance.now() - start) / 1000;
const executed = m.executed();
console.log(`wasm (Node ${process.version}): ${executed} instructions in ${seconds.toFixed(3)} s, ` +
            `${(executed / seconds / 1e6).toFixed(1)} million a second`);
