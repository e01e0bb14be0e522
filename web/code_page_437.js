// SPDX-License-Identifier: MIT
// Code page 437, the character set of the DOS text screen: the character
// each of its 256 bytes shows, and the byte that types a character. The
// codes below 20h show the symbols a PC's screen draws for them; 00h and FFh
// show as blanks.
export const characters = [...[
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", // 00h
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", // 10h
    " !\"#$%&'()*+,-./", // 20h
    "0123456789:;<=>?", // 30h
    "@ABCDEFGHIJKLMNO", // 40h
    "PQRSTUVWXYZ[\\]^_", // 50h
    "`abcdefghijklmno", // 60h
    "pqrstuvwxyz{|}~⌂", // 70h
    "ÇüéâäàåçêëèïîìÄÅ", // 80h
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", // 90h
    "áíóúñÑªº¿⌐¬½¼¡«»", // A0h
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐", // B0h
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", // C0h
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", // D0h
    "αßΓπΣσµτΦΘΩδ∞φε∩", // E0h
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ", // F0h
].join("")];

// The bytes of the characters a keyboard can type beyond ASCII: those from
// 80h up, each the one byte that shows it.
const typed = new Map(characters.slice(0x80, 0xFF).map((c, i) => [c, 0x80 + i]));

// The byte that types `c`: a printable ASCII character is its own, another
// is its code page 437 byte; null when the code page has none.
export function byte_of(c) {
    const code = c.codePointAt(0);
    if (c.length === 1 && code >= 0x20 && code < 0x7F) {
        return code;
    }
    return typed.get(c) ?? null;
}

// The 80 × 25 text screen, `cells` a character and an attribute each, as 25
// rows of characters.
export function rows_of(cells) {
    const rows = [];
    for (let row = 0; row < 25; ++row) {
        let text = "";
        for (let column = 0; column < 80; ++column) {
            text += characters[cells[(row * 80 + column) * 2]];
        }
        rows.push(text);
    }
    return rows;
}
