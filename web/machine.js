// SPDX-License-Identifier: MIT
// The DOS machine of machine.wasm, run in the page: the program loaded,
// run in slices of a few milliseconds, each a task of its own, so that the
// tab stays responsive whatever the program does; while it waits for a key
// nothing runs. Keys go straight into its key queue. After each slice the
// page hears what changed: the screen, the bell, the end.

const states = ["running", "waiting", "ended", "stopped"];
const budget = 20000; // instructions a call, a millisecond or so
const slice_ms = 8; // the calls of one task
// DOS on a PC waits while its bell sounds, and so does this machine, so that
// what the program writes after the bell comes after it, for the eye and
// the ear alike.
export const bell_ms = 300;

// `module`: machine.wasm compiled; `program`: the .COM's bytes; `model`:
// 0 to 3, the 8086, 80186, 286 or 386. `on_slice({ cells, cursor, state,
// rang })` hears each slice: the text memory, 4000 bytes, a character and
// an attribute a cell; the cursor { row, column }; the state ("running",
// "waiting", "ended" or "stopped"); and whether the bell rang, which ends a
// slice. Resolves to { put(keys), again(model), model(), state(), cells(),
// cursor() }.
export async function start_machine(module, program, on_slice, { model = 3 } = {}) {
    const { exports: m } = await WebAssembly.instantiate(module);
    let state = "ended";
    let bells = 0;
    let next = 0; // the timer of the next slice, if one is due

    const cells = () => new Uint8Array(m.memory.buffer, m.screen(), 4000);
    const cursor = () => ({ row: m.cursor() >> 8, column: m.cursor() & 0xFF });

    function slice() {
        next = 0;
        const end = performance.now() + slice_ms;
        let rang = false;
        do {
            state = states[m.run(budget)];
            rang = m.bells() !== bells;
        } while (state === "running" && !rang && performance.now() < end);
        bells = m.bells();
        on_slice({ cells: cells(), cursor: cursor(), state, rang });
        if (state === "running") {
            soon(rang ? bell_ms : 0);
        }
    }

    function soon(ms) {
        if (!next) {
            next = setTimeout(slice, ms);
        }
    }

    function load() {
        clearTimeout(next);
        next = 0;
        new Uint8Array(m.memory.buffer, m.program_buffer(), program.length).set(program);
        if (!m.load(model, program.length)) {
            throw new Error("the program is too big for DOS");
        }
        bells = 0;
        state = "running";
        slice();
    }
    load();

    return {
        // `keys`: character codes, in order, into the key queue at once. A
        // machine that waits for a key runs on at once, so the echo is on
        // the screen in the frame after the key.
        put(keys) {
            for (const key of keys) {
                if (!m.put_key(key)) {
                    break; // 65,536 keys wait already
                }
            }
            if (keys.length > 0 && state === "waiting") {
                state = "running";
                slice();
            }
        },
        // The program once more from its start, on a cleared screen; on the
        // model `chosen`, 0 to 3, from then on.
        again(chosen = model) {
            model = chosen;
            load();
        },
        model: () => model,
        state: () => state,
        cells,
        cursor,
    };
}
