// SPDX-License-Identifier: MIT
// The page's machine loop in Node, on a machine of plain functions and a
// clock of the test's own, a millisecond for each call of the machine: each
// slice gives the browser its tab back within a frame however long the
// program runs, and after a bell the machine rests as DOS does while a PC's
// bell sounds, so that what follows the bell is told after it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { start_machine } from "../../web/machine.js";

// A program that runs on for ever, ringing the bell at the calls in
// `bells_at`; each call takes a millisecond of `clock`.
function endless_program(t, bells_at = []) {
    const machine = { clock: 0, calls: 0, bells: 0, slices: [] };
    const exports = {
        memory: new WebAssembly.Memory({ initial: 1 }),
        screen: () => 0,
        cursor: () => 0,
        program_buffer: () => 0x1000,
        load: () => 1,
        put_key: () => 1,
        bells: () => machine.bells,
        run() {
            if (machine.calls === 100000) {
                throw new Error("the machine was never given back the tab"); // rather than hang the test
            }
            ++machine.clock;
            ++machine.calls;
            machine.bells += bells_at.includes(machine.calls) ? 1 : 0;
            return 0; // still running
        },
    };
    t.mock.method(WebAssembly, "instantiate", async () => ({ exports }));
    t.mock.method(performance, "now", () => machine.clock);
    // The browser's timers, one round a step: a task set during a step runs
    // at a later one, as a browser's event loop runs it.
    let timers = [];
    let id = 0;
    t.mock.method(globalThis, "setTimeout", (run, ms = 0) => (timers.push({ id: ++id, run, at: machine.clock + ms }), id));
    t.mock.method(globalThis, "clearTimeout", (gone) => (timers = timers.filter((timer) => timer.id !== gone)));
    machine.step = (ms = 0) => {
        machine.clock += ms;
        const due = timers.filter((timer) => timer.at <= machine.clock);
        timers = timers.filter((timer) => timer.at > machine.clock);
        due.forEach((timer) => timer.run());
    };
    machine.on_slice = (slice) => machine.slices.push({ calls: machine.calls, rang: slice.rang });
    return machine;
}

// The machine's calls in each slice.
const calls_of = (slices) => slices.map((slice, i) => slice.calls - (slices[i - 1]?.calls ?? 0));

test("a program that never waits gets a slice at a time, each shorter than a frame", async (t) => {
    const machine = endless_program(t);
    await start_machine({}, new Uint8Array(16), machine.on_slice);
    for (let i = 0; i < 50; ++i) {
        machine.step();
    }
    assert.ok(machine.slices.length >= 50, `${machine.slices.length} slices: the tab is given back between them`);
    const longest = Math.max(...calls_of(machine.slices));
    assert.ok(longest <= 16, `a slice of ${longest} ms of the machine's calls, more than a frame at 60 Hz`);
    assert.ok(longest >= 2, `a slice of ${longest} ms: the machine yields after every call`);
});

test("after the bell the machine rests while DOS's bell sounds, then runs on", async (t) => {
    const machine = endless_program(t, [5]);
    await start_machine({}, new Uint8Array(16), machine.on_slice);
    assert.deepEqual(machine.slices, [{ calls: 5, rang: true }], "the bell ends its slice");
    // A screen reader gathers what comes within 200 ms into one announcement:
    // the rest must come after that, or the bell and the lines after it are
    // told as one.
    for (let ms = 0; ms < 250; ms += 10) {
        machine.step(10);
    }
    assert.equal(machine.calls, 5, "the machine ran again within a quarter of a second of the bell");
    for (let ms = 0; ms < 150; ms += 10) {
        machine.step(10);
    }
    assert.ok(machine.calls > 5, "the machine runs on after the bell");
});
