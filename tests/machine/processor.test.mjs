// SPDX-License-Identifier: MIT
// The processor proven against two others: CPUTEST.COM (machine/cputest/)
// prints a line for each run of each instruction form, and it must print
// the same lines on build/dosrun as on DOSBox (the Debian dosbox, its normal
// core, as an 80386) and on DOSBox-X (the js-dos engine, as an 80386). The
// lines it marks as a departure of DOSBox ("~B") or of both ("~BX") are
// left out of the comparison with the engine that departs; on dosrun,
// which follows the processor's documentation there, the runs that end the
// engines (a divide error in 32 and 64 bits) are made too, with /A.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { promisify } from "node:util";
import { describe, it } from "node:test";
import { dos_file, env, remove_dir, run_in_node, temp_dir, with_retries } from "../web/harness.mjs";

const run_file = promisify(execFile);
const program = fs.readFileSync(env.CPUTEST_PATH);

// DOSBox's normal core is its reference interpreter; "386" makes POPF(D)
// and the flags an 80386's (its "auto" lets ID be set, as on a later
// processor).
const dosbox_configuration = (folder) =>
    "[sdl]\nfullscreen=false\n[cpu]\ncore=normal\ncputype=386\ncycles=max\n" +
    "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n" +
    "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\n" +
    `[autoexec]\nmount c "${folder}"\nc:\ncall RUN.BAT\nexit\n`;

async function on_dosbox() {
    const folder = temp_dir("cputest-dosbox");
    try {
        fs.writeFileSync(path.join(folder, "CPUTEST.COM"), program);
        fs.writeFileSync(path.join(folder, "RUN.BAT"),
                         "CPUTEST.COM > OUT.TXT\r\nif not errorlevel 1 echo 0 > LEVEL.TXT\r\n");
        fs.writeFileSync(path.join(folder, "dosbox.conf"), dosbox_configuration(folder));
        // HOME in the folder: nothing of DOSBox's own outside it.
        await run_file("timeout", ["300", "dosbox", "-conf", path.join(folder, "dosbox.conf"), "-exit"],
                       { env: { ...env, HOME: folder, SDL_VIDEODRIVER: "dummy", SDL_AUDIODRIVER: "dummy" } });
        assert.ok(fs.existsSync(path.join(folder, "LEVEL.TXT")), "CPUTEST.COM ended with ERRORLEVEL 0 on DOSBox");
        return fs.readFileSync(path.join(folder, "OUT.TXT"), "latin1");
    } finally {
        remove_dir(folder);
    }
}

async function on_dosbox_x(t) {
    const run = await with_retries(t, () =>
        run_in_node("dosboxXNode", {
            cpu: "386",
            autoexec: ["CPUTEST.COM > OUT.TXT", "if not errorlevel 1 echo LEVEL-IS-0"].join("\n"),
            files: [dos_file("CPUTEST.COM", program)],
            read: ["OUT.TXT"],
        }));
    assert.match(run.printed, /LEVEL-IS-0/, "CPUTEST.COM ended with ERRORLEVEL 0 on DOSBox-X");
    return run.contents["OUT.TXT"].toString("latin1");
}

async function on_dosrun() {
    const folder = temp_dir("cputest-dosrun");
    try {
        fs.writeFileSync(path.join(folder, "CPUTEST.COM"), program);
        // A failed run rejects with its status and standard error.
        await run_file("sh", ["-c", 'exec "$0" CPUTEST.COM /A > OUT.TXT', env.DOSRUN_PATH], { cwd: folder });
        return fs.readFileSync(path.join(folder, "OUT.TXT"), "latin1");
    } finally {
        remove_dir(folder);
    }
}

// A printed line: its mark ("" or "~B" or "~BX"), the form's name, and the
// line without its mark.
function parse(text) {
    assert.ok(text.endsWith("\r\n"), "the output ends with a whole line");
    return text.slice(0, -2).split("\r\n").map((line) => {
        const mark = line.startsWith("~") ? line.slice(0, line.indexOf(" ")) : "";
        const rest = mark ? line.slice(mark.length + 1) : line;
        return { mark, form: rest.slice(0, rest.indexOf(" ")), rest };
    });
}

// Every line the same but those `leave_out` names by mark; the marks must
// agree too, as each program marks from the operands alone. Fails with the
// first differing lines and the forms they belong to.
function compare(ours, theirs, names, leave_out) {
    const a = parse(ours);
    const b = parse(theirs);
    assert.equal(a.length, b.length, `${names[0]} and ${names[1]} print as many lines`);
    const differing = [];
    let compared = 0;
    for (let i = 0; i < a.length; ++i) {
        if (a[i].mark !== b[i].mark || (a[i].rest !== b[i].rest && !leave_out.includes(a[i].mark))) {
            differing.push(i);
        } else if (!leave_out.includes(a[i].mark)) {
            ++compared;
        }
    }
    if (differing.length > 0) {
        const forms = [...new Set(differing.map((i) => a[i].form))];
        const line = (l) => (l.mark ? `${l.mark} ${l.rest}` : l.rest);
        const shown = differing.slice(0, 8).map((i) =>
            `line ${i + 1}, ${a[i].form}:\n  ${names[0]}: ${line(a[i])}\n  ${names[1]}: ${line(b[i])}`);
        assert.fail(`${differing.length} lines differ, in the forms ${forms.join(" ")}\n${shown.join("\n")}`);
    }
    return compared;
}

// Each machine runs CPUTEST.COM once, when a test first asks.
function once(run) {
    let result;
    return (t) => (result ??= run(t));
}
const outputs = { dosbox: once(on_dosbox), dosbox_x: once(on_dosbox_x), dosrun: once(on_dosrun) };

// dosrun is the lead's target: unset only in a tree that does not build it.
function needs_dosrun(t) {
    if (!env.DOSRUN_PATH) {
        t.skip("DOSRUN_PATH is not set: this tree builds no build/dosrun");
        return false;
    }
    return true;
}

describe("CPUTEST.COM", () => {
    it("prints the same lines on DOSBox and DOSBox-X, but for the marked departures", async (t) => {
        const [dosbox, dosbox_x] = await Promise.all([outputs.dosbox(t), outputs.dosbox_x(t)]);
        const compared = compare(dosbox, dosbox_x, ["DOSBox", "DOSBox-X"], ["~B", "~BX"]);
        assert.ok(compared > 4000, `${compared} lines compared`);
    });

    it("prints on build/dosrun what it prints on DOSBox, but where DOSBox departs", async (t) => {
        if (needs_dosrun(t)) {
            compare(await outputs.dosrun(t), await outputs.dosbox(t), ["dosrun", "DOSBox"], ["~B", "~BX"]);
        }
    });

    it("prints on build/dosrun what it prints on DOSBox-X, where DOSBox departs too", async (t) => {
        if (needs_dosrun(t)) {
            compare(await outputs.dosrun(t), await outputs.dosbox_x(t), ["dosrun", "DOSBox-X"], ["~BX"]);
        }
    });

    it("raises a divide error on build/dosrun in the runs that end the engines", async (t) => {
        if (!needs_dosrun(t)) {
            return;
        }
        const dosrun = parse(await outputs.dosrun(t));
        const dosbox = parse(await outputs.dosbox(t));
        const ending = dosbox.flatMap((line, i) => (line.rest.endsWith(" > not run") ? [i] : []));
        assert.ok(ending.length >= 2, "the engines leave out the most negative dividends by -1");
        for (const i of ending) {
            assert.equal(dosrun[i].mark, "~BX");
            assert.match(dosrun[i].rest, / > #DE at \+00 /, `line ${i + 1}, ${dosrun[i].form}: a divide error at the IDIV`);
        }
    });
});
