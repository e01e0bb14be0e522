// SPDX-License-Identifier: MIT
// make bench: the time the page takes to read the DOS text screen out of one
// of the engine's frames, on frames of FONTGRID.COM's screen (256 cells with
// a glyph, the rest blank), and on one where every cell holds a glyph.
//
//   JS_DOS_DIST=web/node_modules/js-dos/dist FONTGRID_PATH=build/tests/FONTGRID.COM \
//   node bench/decode.mjs
import { make_screen_reader, read_screen } from "../web/screen_text.js";
import { frames_of_the_grid } from "../tests/web/screen_font.mjs";

const frames = await frames_of_the_grid();
const [grid] = frames;

// Every cell of the screen a copy of one of the grid's 256 glyph cells.
const full = new Uint8Array(grid.rgb.length);
for (let cell = 0; cell < 2000; ++cell) {
    const from = cell % 256;
    for (let y = 0; y < 16; ++y) {
        const source = ((Math.floor(from / 80) * 16 + y) * 640 + (from % 80) * 8) * 3;
        const target = ((Math.floor(cell / 80) * 16 + y) * 640 + (cell % 80) * 8) * 3;
        full.set(grid.rgb.subarray(source, source + 24), target);
    }
}

function median_ms(frame_at, read = (rgb) => read_screen(rgb, 640, 400, 3)) {
    for (let i = 0; i < 50; ++i) {
        read(frame_at(i));
    }
    const times = [];
    for (let i = 0; i < 300; ++i) {
        const rgb = frame_at(i);
        const start = process.hrtime.bigint();
        read(rgb);
        times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    times.sort((a, b) => a - b);
    return times[times.length >> 1];
}

console.log(`reading the text screen from a frame (median of 300, Node ${process.version}):`);
console.log(`  FONTGRID.COM's screen:    ${median_ms(() => grid.rgb).toFixed(2)} ms  (aim: at most 2 ms)`);
console.log(`  every cell with a glyph:  ${median_ms(() => full).toFixed(2)} ms`);
// The page's reader on an idle screen: frame after frame differs only where
// the cursor blinks, and only that row is read again.
const reader = make_screen_reader();
const blinking = (i) => frames[i % frames.length].rgb;
console.log(`  the cursor blinking, the page's reader: ` +
            `${median_ms(blinking, (rgb) => reader(rgb, 640, 400, 3)).toFixed(2)} ms a frame`);
process.exit(0);
