// SPDX-License-Identifier: MIT
// What a screen reader should hear of the DOS screen: from one reading of it
// to the next, the lines that are new and finished. A line is finished once
// the cursor has left it: rows above the cursor's row no longer change,
// while the cursor's own row may still be growing as DOS writes it or echoes
// a key.
//
// A reading is { rows: 25 strings, cursor_row }: the rows above `cursor_row`
// are finished. Lines that scrolled up keep their order, so the rows
// finished before are found again, shifted up by as many lines as were
// added; they stay finished, above a cursor that has not been seen since.
// When none are found on a full screen, more lines went by than a screen
// holds, and no count of them can be told from the screen; so it is when a
// run of one repeated line goes on scrolling, as 500 slogan lines do.
const trimmed = (rows, end) => rows.slice(0, end).map((row) => row.trim());

// `before`: what the last reading left told, { rows, finished_to }, as news()
// returned it; null at first. Returns { went_past, lines, finished_to }: the
// lines to tell, and how far the rows of `now` count as told.
export function news(before, now) {
    const rows = trimmed(now.rows, now.rows.length);
    const finished = rows.slice(0, now.cursor_row);
    if (!before) {
        return { went_past: false, lines: finished.filter(Boolean), finished_to: now.cursor_row };
    }
    // Blank rows at the end of what was finished told nothing, and may fill
    // later, as when the cursor on a cleared screen had not been seen yet.
    const old = trimmed(before.rows, before.finished_to);
    while (old.length > 0 && old.at(-1) === "") {
        old.pop();
    }
    // The shifts that find every old finished row again, an old row at least.
    const shifts = [];
    for (let shift = 0; shift < old.length; ++shift) {
        if (old.slice(shift).every((row, i) => row === rows[i])) {
            shifts.push(shift);
        }
    }
    if (shifts.length === 0) {
        // A reading caught while the screen scrolled may have rows at its top
        // that no later one has: the last lines told, found again once, tell
        // where the new ones begin.
        const tail = old.slice(-3);
        const at = [];
        for (let end = tail.length; tail.length === 3 && end <= finished.length; ++end) {
            if (tail.every((row, i) => row === finished[end - tail.length + i])) {
                at.push(end);
            }
        }
        if (at.length === 1) {
            return { went_past: false, lines: finished.slice(at[0]).filter(Boolean), finished_to: now.cursor_row };
        }
        // A screen cleared, or one that filled with lines never seen.
        const full = now.cursor_row === now.rows.length - 1 && finished[0] !== "";
        return { went_past: full, lines: finished.filter(Boolean), finished_to: now.cursor_row };
    }
    // Rows once finished stay so where they moved to, whatever a cursor
    // shown late says.
    const finished_to = Math.max(now.cursor_row, old.length - shifts[0]);
    const told_rows = rows.slice(0, finished_to);
    const added = told_rows.slice(old.length - shifts[0]);
    // Several shifts fit only where one line repeats; if what was added goes
    // on with that line, how many of it went by cannot be told.
    const repeating = shifts.length > 1 && added.length > 0 && added[0] === old[old.length - 1];
    return { went_past: repeating, lines: (repeating ? told_rows : added).filter(Boolean), finished_to };
}

// Lines told briefly: a line repeated in a run of more than `few` once, with
// the number of times. The screen as it stands, after lines went past, is
// told so with every run; new lines with runs of more than three, so that
// the three slogan lines of a count of 3 are heard as three lines, and the
// first screenful of 500 as one.
export function summary(lines, few = 1) {
    const told = [];
    for (let i = 0; i < lines.length; ) {
        let run = 1;
        while (i + run < lines.length && lines[i + run] === lines[i]) {
            ++run;
        }
        if (run > few) {
            told.push(`${lines[i]} (${run} times)`);
        } else {
            told.push(...lines.slice(i, i + run));
        }
        i += run;
    }
    return told;
}
