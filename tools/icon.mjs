// SPDX-License-Identifier: MIT
// The page's icon: "C:\>_" over "BOAM", light grey on black, in blocky
// letters of five by seven squares drawn here, as a DOS screen's text looks
// from afar. Written as a binary PPM picture, which pnmtopng (netpbm) makes
// the PNG of (web/gather.cmake):
//
//   node tools/icon.mjs SIZE > icon.ppm
import fs from "node:fs";
import { fileURLToPath } from "node:url";

const rows = ["C:\\>_", "BOAM"];
const grey = [0xaa, 0xaa, 0xaa]; // the DOS screen's own light grey
// Each letter five squares wide and seven high, "#" lit; a cell is six by
// nine, with the gaps between letters and rows.
const cell = { width: 6, height: 9 };
const letters = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    ":": ["     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "],
    "\\": ["#    ", "#    ", " #   ", "  #  ", "   # ", "    #", "    #"],
    ">": ["#    ", " #   ", "  #  ", "   # ", "  #  ", " #   ", "#    "],
    "_": ["     ", "     ", "     ", "     ", "     ", "     ", "#####"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "M": ["#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"],
};

export function icon(size) {
    const columns = Math.max(...rows.map((row) => row.length));
    // Whole pixels a square, with a margin of at least an eighth.
    const scale = Math.floor((size * 3) / 4 / Math.max(columns * cell.width, rows.length * cell.height));
    const left = Math.floor((size - (columns * cell.width - 1) * scale) / 2);
    const top = Math.floor((size - (rows.length * cell.height - 2) * scale) / 2);
    const picture = Buffer.alloc(size * size * 3); // black
    rows.forEach((row, r) => [...row].forEach((character, c) => {
        letters[character].forEach((line, y) => [...line].forEach((square, x) => {
            if (square !== "#") {
                return;
            }
            for (let dy = 0; dy < scale; ++dy) {
                const py = top + (r * cell.height + y) * scale + dy;
                for (let dx = 0; dx < scale; ++dx) {
                    const px = left + (c * cell.width + x) * scale + dx;
                    picture.set(grey, (py * size + px) * 3);
                }
            }
        }));
    }));
    return Buffer.concat([Buffer.from(`P6\n${size} ${size}\n255\n`), picture]);
}

if (process.argv[1] && fs.realpathSync(process.argv[1]) === fileURLToPath(import.meta.url)) {
    process.stdout.write(icon(Number(process.argv[2])));
}
