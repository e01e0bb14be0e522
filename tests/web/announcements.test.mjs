// SPDX-License-Identifier: MIT
// The log a screen reader reads out, in Node: what happens together is one
// entry, no entry equals the one before, entries go once read, and the log
// goes on telling however many runs it has told.
import assert from "node:assert/strict";
import { test } from "node:test";
import { make_announcements } from "../../web/announcements.js";
import { fake_log } from "./fake_log.mjs";

test("lines told together are one entry, and no entry equals the one before", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    const log = fake_log();
    const { say } = make_announcements(log, { gather_ms: 200 });
    const told = (lines) => {
        say(lines);
        t.mock.timers.tick(300);
    };
    told(["Enter a number to be added to 2:"]);
    told([]);
    told(["B\u00d6\u00c4M DUV!"]);
    told(["B\u00d6\u00c4M DUV!"]);
    told(["B\u00d6\u00c4M DUV!"]);
    told(["40", "Enter the number of times to display a message:"]);
    // Said within a moment of each other: one entry, in order.
    say(["3", "This program uses boam and duv to add"]);
    t.mock.timers.tick(100);
    say(["bell"]);
    t.mock.timers.tick(300);
    told(["bell"]);
    told(["bell"]);
    assert.deepEqual(log.said, ["Enter a number to be added to 2:", "B\u00d6\u00c4M DUV!",
                                "B\u00d6\u00c4M DUV! (2 times)", "B\u00d6\u00c4M DUV! (3 times)",
                                "40\nEnter the number of times to display a message:",
                                "3\nThis program uses boam and duv to add\nbell", "bell", "bell (2 times)"]);
    for (const [i, entry] of log.said.entries()) {
        assert.notEqual(entry, log.said[i - 1], `entry ${i}`);
    }
});

test("each entry goes once read, and the log tells on after any number of runs", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout"] });
    const log = fake_log();
    const { say } = make_announcements(log, { kept_ms: 5000, most: 50, gather_ms: 200 });
    say(["Enter a number to be added to 2:"]);
    t.mock.timers.tick(200);
    t.mock.timers.tick(4999);
    assert.equal(log.childElementCount, 1, "still there while it is read");
    t.mock.timers.tick(1);
    assert.equal(log.childElementCount, 0, "then gone from the page");
    // A hundred runs in quick succession, each with its report and its end.
    for (let run = 1; run <= 100; ++run) {
        say([`The sum of your number and 2 is ${run}!`, "BOAM.COM has ended. Run again starts it over."]);
        t.mock.timers.tick(300);
    }
    assert.ok(log.childElementCount <= 50, `${log.childElementCount} entries kept`);
    assert.equal(log.entries.at(-1).textContent.split("\n")[0], "The sum of your number and 2 is 100!",
                 "the last run's is the newest entry");
    assert.equal(log.said.length, 101);
});

// As the page makes it, with no options: what comes within a moment goes
// as one entry, and entries come no faster than a screen reader takes
// them, however fast DOS writes.
test("the page's log gathers a moment's lines, and its entries keep a screen reader's pace", (t) => {
    t.mock.timers.enable({ apis: ["setTimeout", "Date"] });
    const log = fake_log();
    const at = [];
    const append = log.append;
    log.append = (entry) => {
        at.push(Date.now());
        append(entry);
    };
    const { say } = make_announcements(log);
    say(["3"]);
    t.mock.timers.tick(120);
    say(["This program uses boam and duv to add"]);
    t.mock.timers.tick(1000);
    assert.deepEqual(log.said, ["3\nThis program uses boam and duv to add"], "lines 120 ms apart");
    // A line every 40 ms for two seconds.
    for (let i = 0; i < 50; ++i) {
        say([`line ${i}`]);
        t.mock.timers.tick(40);
    }
    t.mock.timers.tick(1000);
    assert.deepEqual(log.said.slice(1).flatMap((entry) => entry.split("\n")),
                     Array.from({ length: 50 }, (_, i) => `line ${i}`), "every line told, in order");
    const gaps = at.slice(1).map((time, i) => time - at[i]);
    assert.ok(Math.min(...gaps) >= 150, `entries ${gaps.join(", ")} ms apart`);
});
