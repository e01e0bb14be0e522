// SPDX-License-Identifier: MIT
// The page's log in Node, for its tests.

// Just what the log uses of the DOM: entries appended, and removed.
export function fake_log() {
    const log = { entries: [], said: [] };
    log.ownerDocument = {
        createElement: () => {
            const entry = { remove: () => (log.entries = log.entries.filter((e) => e !== entry)) };
            return entry;
        },
    };
    log.append = (entry) => {
        log.entries.push(entry);
        log.said.push(entry.textContent);
    };
    Object.defineProperty(log, "childElementCount", { get: () => log.entries.length });
    Object.defineProperty(log, "firstElementChild", { get: () => log.entries[0] });
    return log;
}
