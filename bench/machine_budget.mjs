// SPDX-License-Identifier: MIT
// How long the page's budget, run(20000), holds the machine as wasm under
// Node, for programs whose one instruction or one call asks for a great
// deal of work, against the plain loop of machine_loop.h: the longest of
// its runs, and the median.
import fs from "node:fs";

const [wasm_path, header_path] = process.argv.slice(2);
const budget = 20000;
const runs = 300;

const plain_loop = [...fs.readFileSync(header_path, "utf8").matchAll(/0x([0-9A-F]{2}),/g)].map((m) => parseInt(m[1], 16));

const programs = [
    ["a plain loop", plain_loop],
    // mov ax, 2000h; mov es, ax; l: mov cx, 0FFFFh; xor di, di; rep stosw; jmp l
    ["REP STOSW of FFFFh words", [0xB8, 0x00, 0x20, 0x8E, 0xC0, 0xB9, 0xFF, 0xFF, 0x31, 0xFF, 0xF3, 0xAB, 0xEB, 0xF7]],
    // mov ax, 2000h; mov es, ax; l: mov cx, 0FFFFh; xor si, si; xor di, di; rep movsw; jmp l
    ["REP MOVSW of FFFFh words", [0xB8, 0x00, 0x20, 0x8E, 0xC0, 0xB9, 0xFF, 0xFF, 0x31, 0xF6, 0x31, 0xFF, 0xF3, 0xA5, 0xEB, 0xF5]],
    // mov ax, 2000h; mov ds, ax; mov ah, 09h; xor dx, dx; l: int 21h; jmp l
    ["function 09h, 64 KB with no '$'", [0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xB4, 0x09, 0x31, 0xD2, 0xCD, 0x21, 0xEB, 0xFC]],
    // The same on 64 KB of TABs, filled first: eight blanks drawn a byte.
    ["function 09h, 64 KB of TABs", [0xB8, 0x00, 0x20, 0x8E, 0xC0, 0x8E, 0xD8, 0xB0, 0x09, 0xB9, 0xFF, 0xFF, 0x31, 0xFF, 0xF3, 0xAA,
                                     0xB4, 0x09, 0x31, 0xD2, 0xCD, 0x21, 0xEB, 0xFC]],
    // mov ax, 2000h; mov ds, ax; l: mov ah, 40h; mov bx, 1; mov cx, 0FFFFh; xor dx, dx; int 21h; jmp l
    ["function 40h, FFFFh bytes to the console", [0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31, 0xD2,
                                                  0xCD, 0x21, 0xEB, 0xF2]],
    // l: mov ah, 02h; mov dl, 0Ah; int 21h; jmp l: a scroll each
    ["function 02h, line feeds", [0xB4, 0x02, 0xB2, 0x0A, 0xCD, 0x21, 0xEB, 0xF8]],
    // l: mov ax, 0E0Ah; int 10h; jmp l: a scroll each
    ["INT 10h teletype, line feeds", [0xB8, 0x0A, 0x0E, 0xCD, 0x10, 0xEB, 0xF9]],
    // l: mov ax, 0003h; int 10h; jmp l: the screen cleared each
    ["INT 10h mode set, clearing", [0xB8, 0x03, 0x00, 0xCD, 0x10, 0xEB, 0xF9]],
    // mov ax, 2000h; mov ds, ax; l: mov ah, 3Fh; xor bx, bx; mov cx, 0FFFFh; xor dx, dx; int 21h; jmp l
    // with a paste of 65,536 TABs waiting, each echoed as eight blanks.
    ["function 3Fh, a paste of 65,536 TABs", [0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xB4, 0x3F, 0x31, 0xDB, 0xB9, 0xFF, 0xFF, 0x31, 0xD2,
                                              0xCD, 0x21, 0xEB, 0xF3], 0x09],
];

async function measure(bytes, paste) {
    const { instance } = await WebAssembly.instantiate(fs.readFileSync(wasm_path));
    const m = instance.exports;
    new Uint8Array(m.memory.buffer, m.program_buffer(), bytes.length).set(bytes);
    m.load(3, bytes.length);
    if (paste !== undefined) {
        while (m.put_key(paste)) {
            // until the queue is full
        }
    }
    const times = [];
    for (let i = 0; i < runs + 10; ++i) {
        const start = performance.now();
        const state = m.run(budget);
        const took = performance.now() - start;
        if (i >= 10) {
            times.push(took); // the first runs warm the engine up
        }
        if (state !== 0) {
            break;
        }
    }
    times.sort((a, b) => a - b);
    return { longest: times.at(-1), median: times[times.length >> 1], runs: times.length };
}

const results = [];
for (const [name, bytes, paste] of programs) {
    results.push([name, await measure(bytes, paste)]);
}
const plain = results[0][1];
console.log(`run(${budget}) as wasm (Node ${process.version}), the longest and the median of up to ${runs} runs:`);
for (const [name, r] of results) {
    console.log(`  ${name.padEnd(40)} ${r.longest.toFixed(3)} ms, median ${r.median.toFixed(3)} ms` +
                ` (${(r.median / plain.median).toFixed(2)}× the plain loop's), ${r.runs} runs`);
}
const hostile = results.slice(1);
const worst = hostile.reduce((a, b) => (b[1].longest > a[1].longest ? b : a));
const worst_median = hostile.reduce((a, b) => (b[1].median > a[1].median ? b : a));
console.log(`longest run(${budget}) of a hostile program: ${worst[1].longest.toFixed(3)} ms (${worst[0]}),` +
            ` ${(worst[1].longest / plain.longest).toFixed(2)}× the plain loop's longest (aim: at most 2×);` +
            ` the highest median ${(worst_median[1].median / plain.median).toFixed(2)}× (${worst_median[0]})`);
