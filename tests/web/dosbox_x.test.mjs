// SPDX-License-Identifier: MIT
// BOAM.COM on a second DOS of another lineage: the DOSBox-X engine of the
// js-dos package, as an 8086, an 80186, an 80286 and an 80386 (its cputype).
// First CPUIS.COM (tests/dos/cpuis.asm) shows that the engine is the model
// it was told to be; then each redirected case of the DOSBox suite
// (tests/dos_test.cpp) must write exactly what build/boam writes, and end
// with ERRORLEVEL 0. The 65,535-line case stays with DOSBox and dosrun;
// make bench runs it on this engine as an 8086.
import assert from "node:assert/strict";
import fs from "node:fs";
import { describe, it } from "node:test";
import { dos_file, env, host_output, run_in_node, with_retries } from "./harness.mjs";

const program = fs.readFileSync(env.BOAM_COM_PATH);
const probe = fs.readFileSync(env.CPUIS_COM_PATH);

const cases = [
    { name: "count 3", input: "5\r\n3\r\n" },
    { name: "count 0", input: "5\r\n0\r\n" },
    { name: "not a number", input: "abc\r\n3\r\n" },
    { name: "signs", input: "+12\r\n-x\r\n" },
    { name: "sign then letter", input: "-x\r\n4\r\n" },
    { name: "wraps", input: "40000\r\n1\r\n" },
    { name: "overflow leaves a digit", input: "99999999999\r\n2\r\n" },
    { name: "above 32 bits", input: "3000000000\r\n2\r\n" },
    { name: "Ctrl-Z", input: "7\r\n\x1a3\r\n" },
    { name: "carriage returns", input: "\r\r5\r\r\n\r3\r\n" },
    { name: "bare line feeds", input: "5\n3\n" },
    { name: "empty", input: "" },
    { name: "put back at the buffer's end", input: " ".repeat(509) + "12-5\r\n" },
    { name: "to NUL", input: "5\r\n3\r\n", to_nul: true },
];

// DOSBox-X's names for the models, and the digit CPUIS.COM gives for each.
const models = [
    { cpu: "8086", digit: "0" },
    { cpu: "80186", digit: "1" },
    { cpu: "286", digit: "2" },
    { cpu: "386", digit: "3" },
];

// Each run is an engine process of its own, so four at a time keep the
// suite quick. An engine that dies, even after its run has ended, is tried
// again, five times in all: a death never counts as a pass.
for (const { cpu, digit } of models) {
    describe(`under DOSBox-X as cputype ${cpu}`, { concurrency: 4 }, () => {
        it(`is that processor: CPUIS.COM says ${digit}`, async (t) => {
            const run = await with_retries(t, () =>
                run_in_node("dosboxXNode", {
                    cpu,
                    autoexec: "CPUIS.COM > CPU.TXT",
                    files: [dos_file("CPUIS.COM", probe)],
                    read: ["CPU.TXT"],
                }), 5);
            assert.equal(run.contents["CPU.TXT"].toString("latin1"), digit);
        });
        for (const c of cases) {
            it(`${c.name}: writes what build/boam writes, ERRORLEVEL 0`, async (t) => {
                const out = c.to_nul ? "NUL" : "OUT.TXT";
                const run = await with_retries(t, () =>
                    run_in_node("dosboxXNode", {
                        cpu,
                        autoexec: [`BOAM.COM < IN.TXT > ${out}`,
                                   "if not errorlevel 1 echo LEVEL-IS-0"].join("\n"),
                        files: [dos_file("BOAM.COM", program),
                                dos_file("IN.TXT", Buffer.from(c.input, "latin1"))],
                        read: c.to_nul ? [] : ["OUT.TXT"],
                    }), 5);
                assert.match(run.printed, /LEVEL-IS-0/);
                if (!c.to_nul) {
                    const want = host_output(c.input);
                    assert.equal(run.contents["OUT.TXT"].length, want.length);
                    assert.ok(run.contents["OUT.TXT"].equals(want), "the same bytes");
                }
            });
        }
    });
}
