// SPDX-License-Identifier: MIT
// The DOS text screen drawn from text memory: 80 × 25 cells, each its
// character in the page's monospace font and its attribute's colours (16 for
// the character, 8 for the cell), and the blinking cursor. The grid is text,
// so it is crisp at any zoom; its size follows the screen's box (style.css),
// and its 80 columns stay inside it whatever minimum font size the browser
// sets.
import { characters } from "./code_page_437.js";

// `screen`: the element the grid fills; `cursor`: the element that marks the
// cursor's cell. Returns draw(cells, cursor): the 4000 bytes of text
// memory, the cursor { row, column }; only the rows that changed are drawn
// again.
export function make_screen_grid(screen, cursor) {
    const document = screen.ownerDocument;
    const rows = [];
    const drawn = [];
    for (let row = 0; row < 25; ++row) {
        rows.push(screen.appendChild(document.createElement("div")));
        drawn.push("");
    }
    fit_the_font(screen);
    keep_80_columns(screen, rows[0]);

    function draw_row(row, cells) {
        const element = rows[row];
        element.replaceChildren();
        for (let column = 0; column < 80; ) {
            const attribute = cells[(row * 80 + column) * 2 + 1];
            let text = "";
            for (; column < 80 && cells[(row * 80 + column) * 2 + 1] === attribute; ++column) {
                text += characters[cells[(row * 80 + column) * 2]];
            }
            const run = element.appendChild(document.createElement("span"));
            run.className = `f${attribute & 0x0F} b${(attribute >> 4) & 0x07}`;
            run.textContent = text;
        }
    }

    return (cells, at) => {
        for (let row = 0; row < 25; ++row) {
            const bytes = String.fromCharCode(...cells.subarray(row * 160, row * 160 + 160));
            if (bytes !== drawn[row]) {
                drawn[row] = bytes;
                draw_row(row, cells);
            }
        }
        cursor.style.setProperty("--row", at.row);
        cursor.style.setProperty("--column", at.column);
        // The cursor blinks afresh where it moved, as a PC's does while DOS
        // writes: it is seen at once.
        cursor.classList.remove("blink");
        void cursor.offsetWidth;
        cursor.classList.add("blink");
    };
}

// The font's own width of a character, in ems, so that 80 of them fill the
// screen's width whatever monospace font the visitor's system has.
function fit_the_font(screen) {
    const probe = screen.ownerDocument.createElement("span");
    probe.textContent = "M".repeat(80);
    probe.style.setProperty("font-size", "100px");
    probe.style.setProperty("position", "absolute");
    probe.style.setProperty("visibility", "hidden");
    screen.appendChild(probe);
    const advance = probe.getBoundingClientRect().width / 8000;
    probe.remove();
    if (advance > 0) {
        screen.style.setProperty("--advance", advance.toFixed(4));
    }
}

// The width of 80 characters in a row's font, which a minimum font size set
// in the browser may have made wider than the screen: the rows are then
// drawn narrower, to fit (style.css). Measured again whenever the screen's
// size changes: a zoom, a phone turned, a window made narrower.
function keep_80_columns(screen, row) {
    const probe = screen.ownerDocument.createElement("span");
    probe.textContent = "M".repeat(80);
    probe.style.setProperty("position", "absolute");
    probe.style.setProperty("visibility", "hidden");
    const fit = () => {
        row.appendChild(probe);
        const wide = probe.offsetWidth; // as laid out, before the row's own squeeze
        probe.remove();
        const squeeze = wide > 0 ? Math.min(1, screen.clientWidth / wide) : 1;
        if (squeeze < 0.999) {
            screen.style.setProperty("--squeeze", squeeze.toFixed(4));
        } else {
            screen.style.removeProperty("--squeeze");
        }
    };
    // First measured as the observer starts, after the first layout and
    // before the first paint.
    new ResizeObserver(fit).observe(screen);
}
