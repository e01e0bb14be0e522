// SPDX-License-Identifier: MIT
// The log that a screen reader reads out: one entry for each announcement,
// the lines that became finished together in order, and the bell and the
// program's end among them. Screen readers take such a log as it is made:
// they may skip an entry when another from the same log comes in the same
// moment, take a burst of them in no fixed order, and drop one equal to the
// one before. So what happens together goes as one entry, and an entry never
// equals the one before it: a repeat says how many times it came. What comes
// within a moment goes together too, so that entries come no faster than a
// screen reader takes them.
//
// Each entry is read out as it is added, then goes after `kept_ms`, so that
// reading the page from the top meets the DOS screen once, in its text view,
// and not again in the log's history.
export function make_announcements(log, { kept_ms = 5000, most = 50, gather_ms = 200 } = {}) {
    let last = null;
    let times = 1;
    let waiting = []; // lines said in the last moments, to go as one entry
    let gathering = false;

    function add_entry() {
        gathering = false;
        const text = waiting.join("\n");
        waiting = [];
        times = text === last ? times + 1 : 1;
        last = text;
        const entry = log.ownerDocument.createElement("p");
        entry.textContent = times > 1 ? `${text} (${times} times)` : text;
        log.append(entry);
        setTimeout(() => entry.remove(), kept_ms);
        // However fast they come, the log stays small: the oldest go first.
        while (log.childElementCount > most) {
            log.firstElementChild.remove();
        }
    }

    return {
        // `lines`: the strings to say, in order. What is said within
        // `gather_ms` of the first of them goes with it, so that entries
        // never come faster than a screen reader takes them.
        say(lines) {
            if (lines.length === 0) {
                return;
            }
            waiting.push(...lines);
            if (!gathering) {
                gathering = true;
                setTimeout(add_entry, gather_ms);
            }
        },
    };
}
