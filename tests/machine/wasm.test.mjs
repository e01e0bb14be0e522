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

    it("refuses a program too big for its segment", async () => {
        const { exports } = await WebAssembly.instantiate(module);
        assert.equal(exports.load(3, 0xFF00), 0);
    });
});
