// SPDX-License-Identifier: MIT
// The DOS screen for those who do not see it: the 25 rows as text in a
// <pre>, kept in step with text memory, and a log whose new entries a screen
// reader reads out: each finished line once, in order, the bell, and the
// program's end.
import { make_announcements } from "./announcements.js";
import { news, summary } from "./screen_lines.js";

export const end_said = "BOAM.COM has ended. Run again starts it over.";
export const went_past_said = "More lines went past than the screen holds. The screen now shows:";
const dos_prompt = /^[A-Z]:\\.*>$/;
// New lines repeated more often than this in a row are said once, with
// their count.
const few_repeats = 3;
// The last new lines of a reading, a run of one line, wait this long for
// more of that line in the readings after it, so that a run is told with
// the count DOS wrote however many readings it came in. A question waits as
// long before it is heard.
const hold_ms = 500;

// Where in `lines` their last run of one line begins.
function last_run(lines) {
    let at = lines.length;
    while (at > 0 && lines[at - 1] === lines.at(-1)) {
        --at;
    }
    return at;
}

export function make_screen_view({ text, log, frame }) {
    const announcements = make_announcements(log);
    let told = null; // { rows, finished_to }, the last reading the log has caught up with
    let cursor_row = null;
    let latest = null; // the last whole reading, for telling all it holds
    let held = []; // new lines not told yet, a run of one line: more may come
    let hold_timer = 0;

    // The held lines, told now.
    function release() {
        clearTimeout(hold_timer);
        const lines = summary(held, few_repeats);
        held = [];
        return lines;
    }

    // The lines of `reading` that the log has not told yet, and with `hold`,
    // all but their last run, which waits for more of it.
    function untold(reading, hold) {
        const { went_past, lines, finished_to } = news(told, reading);
        told = { rows: reading.rows, finished_to };
        if (went_past) {
            return [...release(), went_past_said, ...summary(lines)];
        }
        if (!hold) {
            held.push(...lines);
            return release();
        }
        if (lines.length === 0) {
            return []; // the held run waits on from its last line, not from now
        }
        const all = [...held, ...lines];
        const end = last_run(all);
        held = all.slice(end);
        clearTimeout(hold_timer);
        hold_timer = setTimeout(() => announcements.say(release()), hold_ms);
        return summary(all.slice(0, end), few_repeats);
    }

    // What is on the screen and not yet told: the finished lines, and with
    // `all_written` every line, as DOS wrote them before an event such as the
    // bell, though the cursor may not show yet where it went; all but a DOS
    // prompt on the last line, with `but_a_prompt`.
    function not_yet_told(all_written, but_a_prompt = false) {
        if (!latest) {
            return release();
        }
        const last_line = latest.rows.findLastIndex((row) => row.trim() !== "");
        let finished_to = all_written ? Math.max(cursor_row, last_line + 1) : cursor_row;
        if (but_a_prompt && last_line >= 0 && dos_prompt.test(latest.rows[last_line].trim())) {
            finished_to = last_line;
        }
        return untold({ rows: latest.rows, cursor_row: finished_to }, false);
    }

    return {
        // The screen as it stands, its 25 `rows` of text and the cursor's
        // row: into the text view, and when the screen is `at_rest` (the
        // program waits for a key, or has ended), into the log.
        screen(rows, row_of_cursor, at_rest) {
            const shown = rows.map((row) => row.trimEnd()).join("\n");
            if (text.textContent !== shown) {
                text.textContent = shown;
            }
            cursor_row = row_of_cursor;
            latest = { rows };
            if (at_rest) {
                announcements.say(untold({ rows, cursor_row }, true));
            }
        },
        // The bell: said after what DOS wrote before it, and shown as a flash of
        // the screen's frame.
        bell() {
            announcements.say([...not_yet_told(true), "bell"]);
            frame.classList.remove("bell");
            void frame.offsetWidth; // restarts the flash if one is still showing
            frame.classList.add("bell");
        },
        // The program's end, after all it wrote, though the cursor may not show
        // yet where it went; the DOS prompt after it is no line of the
        // program's.
        ended() {
            announcements.say([...not_yet_told(true, true), end_said]);
        },
        // All the program wrote, told now: its last lines, before its end is.
        written() {
            announcements.say(not_yet_told(true, true));
        },
        // Every finished line told, before the screen is cleared.
        flush() {
            announcements.say(not_yet_told(false));
        },
    };
}
