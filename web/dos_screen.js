// SPDX-License-Identifier: MIT
// What the machine shows and rings, onto the page: the screen drawn from
// text memory once a frame, the text view and the log kept in step with it,
// the bell told, flashed and sounded, and the program's end told after all
// it wrote.
import { rows_of } from "./code_page_437.js";
import { make_screen_grid } from "./screen_grid.js";
import { make_screen_view } from "./screen_view.js";

// The end is told a moment after the program's last lines, so that a screen
// reader says it as an announcement of its own.
const end_pause_ms = 300;

// `screen`: the grid's element, `cursor` its cursor, `frame` the element
// whose border flashes for the bell; `text`, `log`: the text view and the
// log; `speaker`: make_speaker()'s. Returns on_slice for start_machine, and
// `on_end(then)`, which sets what runs once the end is told.
export function show_the_screen({ screen, cursor, frame, text, log }, speaker) {
    const draw = make_screen_grid(screen, cursor);
    const view = make_screen_view({ text, log, frame });
    let latest = null;
    let drawing = false;
    let then = () => {};
    let ending = 0;

    return {
        on_slice(slice) {
            latest = slice;
            if (!drawing) {
                drawing = true;
                requestAnimationFrame(() => {
                    drawing = false;
                    draw(latest.cells, latest.cursor);
                });
            }
            const over = slice.state === "ended" || slice.state === "stopped";
            clearTimeout(ending);
            view.screen(rows_of(slice.cells), slice.cursor.row, slice.state === "waiting");
            if (slice.rang) {
                view.bell();
                speaker.ring();
            }
            if (over) {
                view.written();
                ending = setTimeout(() => {
                    view.ended();
                    then();
                }, end_pause_ms);
            }
        },
        on_end(what) {
            then = what;
        },
    };
}
