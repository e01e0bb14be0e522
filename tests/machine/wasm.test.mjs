// SPDX-License-Identifier: MIT
// The machine's wasm32 module as the web page uses it, in Node: BOAM.COM
// loaded, run in budgets, keys put, and the text screen, the cursor, the
// bells and the state read back from the module itself.
import assert from "node:assert/strict";
import fs from "node:fs";
import { describe, it } from "node:test";
import { screen_rows } from "../web/harness.mjs";

const module = await WebAssembly.compile(fs.readFileSync(process.env.MACHINE_WASM_PATH));
const boam_com = fs.readFileSync(process.env.BOAM_COM_PATH);

const states = ["running", "waiting for a key", "ended", "stopped"];

async function machine(program, model = 3) {
    const { exports } = await WebAssembly.instantiate(module);
    new Uint8Array(exports.memory.buffer, exports.program_buffer(), program.length).set(program);
    assert.equal(exports.load(model, program.length), 1);
    return exports;
}

// Runs in budgets of `budget` instructions until the machine waits, ends or
// stops, and says which, with how many budgets it took.
function run(m, budget = 1000) {
    for (let budgets = 1; budgets < 1e6; ++budgets) {
        const state = states[m.run(budget)];
        if (state !== "running") {
            return { state, budgets };
        }
    }
    throw new Error("the machine never waited or ended");
}

function type(m, text) {
    for (const c of Buffer.from(text, "latin1")) {
        assert.equal(m.put_key(c), 1);
    }
}

// The screen as 25 rows of code page 437 text, trailing blanks left out.
const rows = (m) => screen_rows(new Uint8Array(m.memory.buffer, m.screen(), 80 * 25 * 2));

describe("the machine as wasm", () => {
    it("runs the dialogue in budgets: each question waits for its answer, the screen tells it all", async () => {
        const m = await machine(boam_com);
        const first = run(m, 100);
        assert.equal(first.state, "waiting for a key");
        assert.ok(first.budgets > 1, "a budget of 100 instructions is not enough to reach the question");
        assert.ok(rows(m).includes("     Enter a number to be added to 2:"));
        assert.equal(m.cursor(), (3 << 8) | 5);
        type(m, "40\r");
        assert.equal(run(m).state, "waiting for a key");
        assert.equal(m.bells(), 0);
        type(m, "3\r");
        assert.equal(run(m).state, "ended");
        assert.equal(m.errorlevel(), 0);
        assert.equal(m.bells(), 1);
        const screen = rows(m);
        assert.equal(screen.filter((row) => row === "     B\x99\x8EM DUV!").length, 3);
        assert.ok(screen.includes("     The sum of your number and 2 is 42!"));
        assert.equal(screen.at(-3), "     This program is brought to you by  B\x99\x8EM DUV!");
        assert.equal(m.cursor(), (24 << 8) | 5);
    });

    it("ends a run at a ring of the bell, the screen as it stood, and runs on from there", async () => {
        const m = await machine(boam_com);
        type(m, "40\r3\r");
        assert.equal(states[m.run(1e7)], "running", "the bell ends the run early");
        assert.equal(m.bells(), 1);
        assert.equal(rows(m).at(-1), "", "nothing past the explanation yet");
        assert.ok(rows(m).includes("     messages, and beep.  The results are:"));
        assert.ok(!rows(m).includes("     B\x99\x8EM DUV!"));
        assert.equal(states[m.run(1e7)], "ended");
        assert.equal(rows(m).filter((row) => row === "     B\x99\x8EM DUV!").length, 3);
    });

    it("takes a paste of both answers at once, in order", async () => {
        const m = await machine(boam_com);
        type(m, "12 7\r0\r");
        assert.equal(run(m).state, "ended");
        assert.ok(rows(m).includes("     The sum of your number and 2 is 14!"));
        assert.equal(rows(m).filter((row) => row === "     B\x99\x8EM DUV!").length, 0);
    });

    // One program for every x86: the older models show the 80386's screen.
    it("runs the dialogue on the 8086, the 80186 and the 80286 as on the 80386, ERRORLEVEL 0", async () => {
        const screens = [];
        for (const model of [0, 1, 2, 3]) {
            const m = await machine(boam_com, model);
            type(m, "40\r3\r");
            assert.equal(run(m).state, "ended", `model ${model}`);
            assert.equal(m.errorlevel(), 0, `model ${model}`);
            screens.push(rows(m));
        }
        assert.ok(screens[3].includes("     The sum of your number and 2 is 42!"));
        for (const model of [0, 1, 2]) {
            assert.deepEqual(screens[model], screens[3], `model ${model}`);
        }
    });

    it("stops a program that goes wrong with the reason and the address", async () => {
        const m = await machine(Buffer.from([0x90, 0xFF, 0xFF]));
        assert.equal(run(m).state, "stopped");
        assert.equal(m.stop_reason(), 2); // invalid opcode
        assert.equal(m.stop_address(), (0x0100 << 16) | 0x0101);
    });

    it("loads a program of FF00h bytes, the largest DOS loads, and refuses one byte more", async () => {
        const { exports } = await WebAssembly.instantiate(module);
        assert.equal(exports.load(3, 0xFF01), 0);
        assert.equal(exports.load(3, 0xFF00), 1);
    });

    for (const [key, taken] of [[-1, 0], [0x10000, 0], [0x7FFFFFFF, 0], [0x1C0D, 1], [0xFFFF, 1], [0x41, 1]]) {
        it(`put_key ${key < 0 ? key : "0x" + key.toString(16)}: ${taken ? "a key, taken" : "no key, refused"}`, async () => {
            const m = await machine(Buffer.from([0x31, 0xC0, 0xCD, 0x16, 0xB4, 0x4C, 0xCD, 0x21])); // int 16h; exit with AL
            assert.equal(m.put_key(key), taken);
            assert.equal(run(m).state, taken ? "ended" : "waiting for a key");
            if (taken) {
                assert.equal(m.errorlevel(), key < 0x100 ? key : key & 0xFF);
            }
        });
    }

    it("names the caller as the place that waits for a key", async () => {
        const m = await machine(Buffer.from([0x90, 0x31, 0xC0, 0xCD, 0x16]));
        assert.equal(run(m).state, "waiting for a key");
        assert.equal(m.stop_address(), (0x0100 << 16) | 0x0105);
    });
});

// The screen's cells whose character or attribute is `byte`.
function cells_with(m, byte, attribute) {
    const cells = new Uint8Array(m.memory.buffer, m.screen(), 80 * 25 * 2);
    let count = 0;
    for (let at = attribute ? 1 : 0; at < cells.length; at += 2) {
        count += cells[at] === byte ? 1 : 0;
    }
    return count;
}

// A budget bounds the work of a run, whatever one instruction or call asks:
// a REP's rounds and a service's bytes count, each as one.
describe("a budget bounds the work of a run", () => {
    it("REP STOSW of FFFFh words stores about a word for each instruction of the budget", async () => {
        // mov ax, 0B800h; mov es, ax; l: mov cx, 0FFFFh; xor di, di; rep stosw; jmp l
        // onto the screen, each word a cell of character 00 and attribute B8h.
        const m = await machine(Buffer.from([0xB8, 0x00, 0xB8, 0x8E, 0xC0, 0xB9, 0xFF, 0xFF, 0x31, 0xFF, 0xF3, 0xAB, 0xEB, 0xF7]));
        assert.equal(states[m.run(1000)], "running");
        assert.equal(m.executed(), 1000);
        assert.equal(cells_with(m, 0xB8, true), 1000 - 4);
        assert.equal(states[m.run(500)], "running");
        assert.equal(cells_with(m, 0xB8, true), 1500 - 4);
    });

    it("the same into memory no one sees ends each run at its budget, and runs on", async () => {
        // mov ax, 2000h; mov es, ax; l: mov cx, 0FFFFh; xor di, di; rep stosw; jmp l
        const m = await machine(Buffer.from([0xB8, 0x00, 0x20, 0x8E, 0xC0, 0xB9, 0xFF, 0xFF, 0x31, 0xFF, 0xF3, 0xAB, 0xEB, 0xF7]));
        for (let i = 1; i <= 20; ++i) {
            assert.equal(states[m.run(20000)], "running");
            assert.equal(m.executed(), i * 20000);
        }
    });

    it("function 09h on 64 KB with no '$' looks at each byte and draws each against the budget", async () => {
        // mov ax, 2000h; mov ds, ax; mov ah, 09h; xor dx, dx; l: int 21h; jmp l
        // on zeros: 65,536 bytes looked at, then drawn as character 00.
        const m = await machine(Buffer.from([0xB8, 0x00, 0x20, 0x8E, 0xD8, 0xB4, 0x09, 0x31, 0xD2, 0xCD, 0x21, 0xEB, 0xFC]));
        assert.equal(states[m.run(65536)], "running");
        assert.equal(cells_with(m, 0x00, false), 0, "nothing drawn before the '$' is looked for");
        assert.equal(states[m.run(1000)], "running");
        const drawn = cells_with(m, 0x00, false);
        assert.ok(drawn > 900 && drawn <= 1000, `${drawn} characters drawn in a budget of 1000`);
        for (let i = 0; i < 100; ++i) {
            const before = m.executed();
            assert.equal(states[m.run(20000)], "running");
            assert.ok(m.executed() - before <= 20000 + 26, `${m.executed() - before} spent of 20000`);
        }
    });
});
