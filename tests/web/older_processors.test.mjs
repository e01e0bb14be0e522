// SPDX-License-Identifier: MIT
// BOAM.COM on the processors before the 80386, under the player's DOSBox-X
// engine (DOSBox itself emulates nothing older): it must refuse to run, with
// its message and ERRORLEVEL 1.
import assert from "node:assert/strict";
import fs from "node:fs";
import test from "node:test";
import { dos_file, env, run_in_node, with_retries } from "./harness.mjs";

const program = fs.readFileSync(env.BOAM_COM_PATH);

for (const cpu of ["8086", "80186", "286"]) {
    test(`on an ${cpu} BOAM.COM says it needs an 80386 and ends with ERRORLEVEL 1`, async (t) => {
        const run = await with_retries(t, () =>
            run_in_node("dosboxXNode", {
                cpu,
                autoexec: [
                    "BOAM.COM > OUT.TXT",
                    "if errorlevel 2 echo LEVEL-ABOVE-1",
                    "if errorlevel 1 if not errorlevel 2 echo LEVEL-IS-1",
                ].join("\n"),
                files: [dos_file("BOAM.COM", program)],
                read: ["OUT.TXT"],
            }),
        );
        assert.equal(run.contents["OUT.TXT"].toString("latin1"),
                     "This program requires an 80386 or later processor.\r\n");
        assert.match(run.printed, /LEVEL-IS-1/);
        assert.doesNotMatch(run.printed, /LEVEL-ABOVE-1/);
    });
}
