// SPDX-License-Identifier: MIT
// BOAM.COM's dialogue at the console on the processors before the 80386,
// under the player's DOSBox-X engine (DOSBox itself emulates nothing older):
// the answers 40 and 3 typed ahead by TYPEKEYS.COM, the screen saved by
// SAVESCR.COM as BOAM.COM ends. On the 8086, the 80186 and the 80286 the
// screen must be the one the 80386 shows, cell by cell, with ERRORLEVEL 0:
// one program for every x86.
import assert from "node:assert/strict";
import fs from "node:fs";
import test from "node:test";
import { dos_file, env, run_in_node, screen_rows, with_retries } from "./harness.mjs";

const files = [
    dos_file("BOAM.COM", fs.readFileSync(env.BOAM_COM_PATH)),
    dos_file("TYPEKEYS.COM", fs.readFileSync(env.TYPEKEYS_COM_PATH)),
    dos_file("SAVESCR.COM", fs.readFileSync(env.SAVESCR_COM_PATH)),
];

// The keys, '~' for Enter, and one more for SAVESCR.COM's wait. The
// ERRORLEVEL is noted before SAVESCR.COM sets its own, and told after, so
// that nothing but BOAM.COM writes on the saved screen.
async function dialogue(t, cpu) {
    const run = await with_retries(t, () =>
        run_in_node("dosboxXNode", {
            cpu,
            autoexec: [
                "CLS",
                "TYPEKEYS 40~3~x",
                "BOAM.COM",
                "if not errorlevel 1 set LEVEL=0",
                "SAVESCR SCREEN.BIN",
                'if "%LEVEL%"=="0" echo LEVEL-IS-0',
            ].join("\n"),
            files,
            read: ["SCREEN.BIN"],
        }), 5);
    assert.match(run.printed, /LEVEL-IS-0/, `ERRORLEVEL 0 on the ${cpu}`);
    assert.equal(run.contents["SCREEN.BIN"].length, 80 * 25 * 2);
    return run.contents["SCREEN.BIN"];
}

let on_386;

test("on the 80386 the dialogue runs to its end: the sum, three slogan lines", async (t) => {
    on_386 = await dialogue(t, "386");
    const rows = screen_rows(on_386);
    assert.ok(rows.includes("     The sum of your number and 2 is 42!"), rows.join("\n"));
    assert.equal(rows.filter((row) => row.endsWith("     B\x99\x8EM DUV!")).length, 3, rows.join("\n"));
});

for (const [cpu, name] of [["8086", "8086"], ["80186", "80186"], ["286", "80286"]]) {
    test(`on an ${name} the screen is the 80386's, cell by cell, ERRORLEVEL 0`, async (t) => {
        assert.ok(on_386, "the run on the 80386 came first");
        const screen = await dialogue(t, cpu);
        for (let cell = 0; cell < screen.length; cell += 2) {
            assert.deepEqual([...screen.subarray(cell, cell + 2)], [...on_386.subarray(cell, cell + 2)],
                             `row ${Math.floor(cell / 160)}, column ${(cell % 160) / 2}:\n` +
                             screen_rows(screen).join("\n"));
        }
    });
}
