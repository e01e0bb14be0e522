// SPDX-License-Identifier: MIT
// Makes web/screen_font.js, the table by which the page reads the DOS text
// screen out of the engine's frames: FONTGRID.COM shows the 256 codes, and
// each glyph is taken as the engine draws it. The characters the codes stand
// for come from iconv's code page 437.
//
//   node tests/web/screen_font.mjs      writes web/screen_font.js afresh
//
// The test of the table (screen_font.test.mjs) makes it again and compares.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { engine_in_node, env, guard_ms, pause, remove_dir, until } from "./harness.mjs";

export const table_path = fileURLToPath(new URL("../../web/screen_font.js", import.meta.url));

const columns = 80;
const cell = { width: 8, height: 16 };
const cursor_cell = { row: 10, column: 0 }; // where FONTGRID.COM leaves the cursor

// The engine's frames while FONTGRID.COM waits: the grid with the cursor
// shown and with it hidden, as the cursor blinks.
export async function frames_of_the_grid() {
    const { emulators, folder } = engine_in_node(path.join(env.JS_DOS_DIST, "emulators"));
    const conf = "[cpu]\ncycles=auto\n[autoexec]\n@echo off\nmount c .\nc:\nFONTGRID.COM\n";
    const commands = await emulators.dosboxNode([
        { dosboxConf: conf, jsdosConf: { version: "8" } },
        { path: "FONTGRID.COM", contents: Uint8Array.from(fs.readFileSync(env.FONTGRID_PATH)) },
    ]);
    const seen = new Map();
    commands.events().onFrame((rgb) => {
        if (rgb) {
            seen.set(Buffer.from(rgb).toString("base64"), { rgb: Uint8Array.from(rgb),
                                                           width: commands.width() });
        }
    });
    // A frame of the whole grid: its first and last glyphs with text in them
    // drawn.
    const whole = (f) => f.width === columns * cell.width &&
                         [0x01, 0xFE].every((code) => glyph_rows(f, code).some((b) => b !== 0));
    try {
        // The cursor seen both ways.
        await until("the grid with the cursor shown and hidden",
                    () => [...seen.values()].filter(whole).length >= 2, guard_ms);
        await pause(100);
        return [...seen.values()].filter(whole);
    } finally {
        await commands.exit().catch(() => {});
        remove_dir(folder);
    }
}

// A cell's pixels as 16 bytes, a bit a pixel, the leftmost the highest: lit
// where the pixel differs from the black background.
function cell_rows(frame, row, column) {
    const rows = [];
    for (let y = 0; y < cell.height; ++y) {
        let bits = 0;
        let at = ((row * cell.height + y) * frame.width + column * cell.width) * 3;
        for (let x = 0; x < cell.width; ++x, at += 3) {
            if (frame.rgb[at] | frame.rgb[at + 1] | frame.rgb[at + 2]) {
                bits |= 0x80 >> x;
            }
        }
        rows.push(bits);
    }
    return rows;
}

function glyph_rows(frame, code) {
    return cell_rows(frame, Math.floor(code / columns), code % columns);
}

// What each code shows, in Unicode: iconv's code page 437 for the letters and
// signs, and the pictures that the codes under 0x20 and 0x7F show on a DOS
// screen, which iconv takes as control characters. 0x00 and 0xFF show blank.
function code_page_437() {
    const pictures = "\u0020\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640\u266A" +
                     "\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191\u2193\u2192" +
                     "\u2190\u221F\u2194\u25B2\u25BC";
    const bytes = Buffer.from(Array.from({ length: 0x60 }, (_, i) => 0x20 + i).concat(
        Array.from({ length: 0x80 }, (_, i) => 0x80 + i)));
    const text = execFileSync("iconv", ["-f", "CP437", "-t", "UTF-8"], { input: bytes }).toString("utf8");
    const chars = [...pictures, ...[...text].slice(0, 0x5F), "\u2302", ...[...text].slice(0x60)];
    chars[0xFF] = " ";
    return chars;
}

// The table's license is the engine's, for its glyphs are the engine's font.
const table_license = ["SPDX", "License", "Identifier: GPL-2.0-only"].join("-");

export function make_table(frames) {
    const cursor = frames.map((f) => cell_rows(f, cursor_cell.row, cursor_cell.column))
        .find((rows) => rows.some((b) => b !== 0));
    const cursor_rows = cursor.flatMap((bits, y) => (bits === 0xFF ? [y] : []));
    const unicode = code_page_437();
    const hex = (rows) => Buffer.from(rows).toString("hex");
    const codes = unicode.map((char, code) =>
        `    [${JSON.stringify(char)}, "${hex(glyph_rows(frames[0], code))}"], // ${
            code.toString(16).toUpperCase().padStart(2, "0")}h`);
    return `// ${table_license}
// Made by tests/web/screen_font.mjs from the engine's own frames; do not edit.
// How the engine draws the DOS text screen: cells of 8 by 16 pixels, the
// pixel rows its cursor fills, and for each of the 256 codes the character
// it stands for and its glyph in the engine's font: 16 rows, a byte a row in
// hexadecimal, a bit a pixel, the leftmost the highest. The glyphs are the
// engine's, under its license, the GNU GPL, version 2 (engine/LICENSE.txt).
export const cell = { width: ${cell.width}, height: ${cell.height} };
export const cursor_rows = [${cursor_rows.join(", ")}];
const codes = [
${codes.join("\n")}
];
export const characters = codes.map(([char]) => char).join("");
// The glyphs one after another, 16 bytes each.
export const font = Uint8Array.from(codes.flatMap(([, rows]) => rows.match(/../g)),
                                    (byte) => parseInt(byte, 16));
`;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    fs.writeFileSync(table_path, make_table(await frames_of_the_grid()));
    console.log(`wrote ${table_path}`);
    process.exit(0);
}
