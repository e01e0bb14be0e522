// SPDX-License-Identifier: MIT
// The page's icon, drawn as the DOS screen draws text: "C:\>" over "BOAM",
// in the engine's own font (web/screen_font.js), light grey on black, each
// pixel of a glyph a square, with the blinking cursor after the prompt.
// Written as a binary PPM picture, which pnmtopng (netpbm) makes the PNG
// of (web/gather.cmake):
//
//   node tools/icon.mjs SIZE > icon.ppm
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import { cell, cursor_rows, font } from "../web/screen_font.js";

const rows = ["C:\\>_", "BOAM"];
const grey = [0xaa, 0xaa, 0xaa]; // the DOS screen's own light grey

export function icon(size) {
    const columns = Math.max(...rows.map((row) => row.length));
    // Whole pixels a glyph pixel, with a margin of at least an eighth.
    const scale = Math.floor((size * 3) / 4 / Math.max(columns * cell.width, rows.length * cell.height));
    const left = Math.floor((size - columns * cell.width * scale) / 2);
    const top = Math.floor((size - rows.length * cell.height * scale) / 2);
    const picture = Buffer.alloc(size * size * 3); // black
    const lit = (code, x, y) => code === 0x5f
        ? cursor_rows.includes(y) // the cursor, as the engine draws it
        : (font[code * cell.height + y] & (0x80 >> x)) !== 0;
    rows.forEach((row, r) => [...row].forEach((character, c) => {
        const code = character.charCodeAt(0);
        for (let y = 0; y < cell.height; ++y) {
            for (let x = 0; x < cell.width; ++x) {
                if (!lit(code, x, y)) {
                    continue;
                }
                for (let dy = 0; dy < scale; ++dy) {
                    const py = top + (r * cell.height + y) * scale + dy;
                    for (let dx = 0; dx < scale; ++dx) {
                        const px = left + (c * cell.width + x) * scale + dx;
                        picture.set(grey, (py * size + px) * 3);
                    }
                }
            }
        }
    }));
    return Buffer.concat([Buffer.from(`P6\n${size} ${size}\n255\n`), picture]);
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
    process.stdout.write(icon(Number(process.argv[2])));
}
