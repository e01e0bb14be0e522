// SPDX-License-Identifier: MIT
// How the loading screen says a count of bytes (web/kilobytes.js), in Node.
import assert from "node:assert/strict";
import { test } from "node:test";
import { kilobytes } from "../../web/kilobytes.js";

const cases = [
    { bytes: 0, said: "0" },
    { bytes: 511, said: "0" },
    { bytes: 512, said: "1" },
    { bytes: 18458, said: "18" },
    { bytes: 999 * 1024, said: "999" },
    { bytes: 999.5 * 1024, said: "1,000" },
    { bytes: 123456 * 1024, said: "123,456" },
    { bytes: 1234567 * 1024, said: "1,234,567" },
];

test("a count of bytes, in whole kilobytes grouped by threes", () => {
    for (const c of cases) {
        assert.equal(kilobytes(c.bytes), c.said, `${c.bytes} bytes`);
        assert.equal(kilobytes(c.bytes), Math.round(c.bytes / 1024).toLocaleString("en"), "as English writes it");
    }
});
