// SPDX-License-Identifier: MIT
// BOAM.COM's 65,535 slogan lines to a file under the DOSBox-X engine of the
// js-dos package, as an 8086: the median of a few runs, less the median of
// runs that only start the engine and end, and the bytes it wrote against
// what dosrun wrote for the same input.
//
//   JS_DOS_DIST=... node bench/dosbox_x_long.mjs BOAM.COM DOSRUN.OUT [CPUTYPE]
import fs from "node:fs";
import { dos_file, run_in_node } from "../tests/web/harness.mjs";

const [program_path, dosrun_path, cpu = "8086"] = process.argv.slice(2);
const files = [dos_file("BOAM.COM", fs.readFileSync(program_path)),
               dos_file("LONG.IN", Buffer.from("0\r\n-1\r\n", "latin1"))];
const runs = 5;

async function median_ms(autoexec, read) {
    const times = [];
    let contents;
    // The engine dies at times, even after its run has ended: such a run
    // is made again, and only a run that ended is timed.
    for (let run = 0, deaths = 0; run < runs; ) {
        const start = performance.now();
        try {
            ({ contents } = await run_in_node("dosboxXNode", { cpu, autoexec, files, read }));
        } catch (error) {
            if (++deaths === 3) {
                throw error;
            }
            continue;
        }
        times.push(performance.now() - start);
        ++run;
    }
    times.sort((a, b) => a - b);
    return { ms: times[Math.floor(runs / 2)], contents };
}

const long = await median_ms("BOAM.COM < LONG.IN > LONG.OUT", ["LONG.OUT"]);
const empty = await median_ms("REM nothing", []);
if (!long.contents["LONG.OUT"].equals(fs.readFileSync(dosrun_path))) {
    console.log(`DOSBox-X as cputype ${cpu} and dosrun wrote different bytes`);
    process.exit(1);
}
console.log(`65,535 lines to a file on DOSBox-X as cputype ${cpu} (medians of ${runs}): ` +
            `${(long.ms / 1000).toFixed(3)} s, ${((long.ms - empty.ms) / 1000).toFixed(3)} s past its start`);
