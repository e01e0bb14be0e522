// The DOS screen for those who do not see the canvas: the 25 rows as text in
// a <pre>, kept in step with each frame, and a log whose new entries a screen
// reader reads out: each finished line once, in order, and the bell.
import { news, summary } from "./screen_lines.js";
import { make_screen_reader } from "./screen_text.js";

const kept_entries = 200; // the log's oldest entries go, so that it stays small

export function make_screen_view({ text, log, frame }) {
    const read = make_screen_reader();
    let told = null; // { rows, cursor_row }, the last reading the log has caught up with
    let cursor_row = null;

    function say(line) {
        const entry = document.createElement("p");
        entry.textContent = line;
        log.append(entry);
        while (log.childElementCount > kept_entries) {
            log.firstElementChild.remove();
        }
    }

    return {
        // A frame from the engine, RGB, `width` by `height` pixels: into the
        // text view, and when the screen is `at_rest`, into the log; with
        // `all_written`, every line on it counts as finished. A frame with a
        // cell that shows no character of the font is torn, and the log
        // waits for a whole one.
        frame(pixels, width, height, at_rest, all_written = false) {
            const now = read(pixels, width, height, 3);
            if (!now) {
                return;
            }
            const shown = now.rows.map((row) => row.trimEnd()).join("\n");
            if (text.textContent !== shown) {
                text.textContent = shown;
            }
            // Until the cursor has been seen, the last line with text in it
            // may still be growing; while it blinks off, it stays where it was.
            const last_line = now.rows.findLastIndex((row) => row.trim() !== "");
            cursor_row = now.cursor?.row ?? cursor_row ?? Math.max(0, last_line);
            if (!at_rest || now.rows.some((row) => row.includes("\uFFFD"))) {
                return;
            }
            // What DOS wrote before an event such as the bell is written, though
            // the cursor may not show yet where it went.
            let finished_to = all_written ? Math.max(cursor_row, last_line + 1) : cursor_row;
            // A line once finished stays so while the screen above the cursor
            // has not moved, whatever a cursor shown late says.
            if (told && finished_to < told.cursor_row &&
                now.rows.slice(0, told.cursor_row).every((row, i) => row === told.rows[i])) {
                finished_to = told.cursor_row;
            }
            const reading_for_log = { rows: now.rows, cursor_row: finished_to };
            const { went_past, lines } = news(told, reading_for_log);
            if (went_past) {
                say("More lines went past than the screen holds. The screen now shows:");
                summary(lines).forEach(say);
            } else {
                lines.forEach(say);
            }
            told = reading_for_log;
        },
        // The bell: said in the log, and shown as a flash of the screen's frame.
        bell() {
            say("bell");
            frame.classList.remove("bell");
            void frame.offsetWidth; // restarts the flash if one is still showing
            frame.classList.add("bell");
        },
    };
}
