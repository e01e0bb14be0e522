// SPDX-License-Identifier: MIT
// The page in the settings visitors choose, in one browser engine
// (BROWSER_ENGINE: chromium, firefox or webkit, which runs the blink alone):
// the cursor blinks, and stands still
// for a visitor who asks for less motion; in forced colours the cursor is
// seen and the screen is readable; with a minimum font size set in the
// browser, on a desktop and on a phone held upright, all 80 columns stay
// inside the screen, and the screen is drawn as text memory holds it.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, until } from "./harness.mjs";
import { drawn_as_memory, first_question, open_the_page, serve_the_page, told } from "./page_session.mjs";

const engine = env.BROWSER_ENGINE ?? "chromium";
let server;
const browsers = [];

before(async () => {
    server = await serve_the_page();
});

after(async () => {
    for (const browser of browsers) {
        await browser.close();
    }
    server?.close();
});

// A browser of `engine` with a visitor's `setting`, each a fresh one.
async function browser_with({ minimum_font_px, reduced_motion } = {}) {
    const prefs = {};
    if (minimum_font_px !== undefined) {
        prefs["font.minimum-size.x-western"] = minimum_font_px;
    }
    if (reduced_motion) {
        prefs["ui.prefersReducedMotion"] = 1;
    }
    const browser = await launch(engine, engine === "firefox" ? { prefs } : { minimum_font_px });
    browsers.push(browser);
    return browser;
}

// The page once DOS asks its first question and the screen rests.
async function at_the_first_question(t, browser, options) {
    const page = await open_the_page(t, browser, server, options);
    await until("the first question", async () => (await told(page)).includes(first_question));
    await drawn_as_memory(page, "the first question");
    return page;
}

// In the page: the cursor's mark, its opacity at each of `at_ms` into its
// blink, and whether it blinks at all.
function cursor_at(at_ms) {
    const mark = document.getElementById("cursor");
    const blink = document.getAnimations().find((a) => a.animationName === "blink");
    const opacity = at_ms.map((ms) => {
        if (blink) {
            blink.pause();
            blink.currentTime = ms;
        }
        return getComputedStyle(mark, "::after").opacity;
    });
    return { blinks: Boolean(blink), opacity };
}

test(`${engine}: the cursor blinks, shown then hidden, and again`, async (t) => {
    const page = await at_the_first_question(t, await browser_with());
    try {
        assert.deepEqual(await page.evaluate(cursor_at, [100, 400, 600, 900, 1100, 1600]),
                         { blinks: true, opacity: ["1", "1", "0", "0", "1", "0"] });
    } finally {
        await page.close();
    }
});

// The tests of a setting, in the engines where it can be set: WebKit's
// MiniBrowser has no way to set these from its command line.
const test_where_settable = engine === "webkit" ? () => {} : test;

test_where_settable(`${engine}: for a visitor who asks for less motion the cursor is shown steadily`, async (t) => {
    const before_load = engine === "chromium"
        ? (page) => page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }])
        : undefined;
    const page = await at_the_first_question(t, await browser_with({ reduced_motion: true }), { before_load });
    try {
        assert.deepEqual(await page.evaluate(cursor_at, [600]), { blinks: false, opacity: ["1"] });
    } finally {
        await page.close();
    }
});

// In the page: the contrast of two computed colours, 1 to 21, as WCAG
// reckons it.
function contrasts() {
    const luminance = (colour) => {
        const [r, g, b] = colour.match(/[\d.]+/g).slice(0, 3).map((c) => {
            const s = Number(c) / 255;
            return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const contrast = (a, b) => {
        const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
        return (light + 0.05) / (dark + 0.05);
    };
    const cursor = document.getElementById("cursor");
    const under = document.elementsFromPoint(cursor.getBoundingClientRect().left + 2,
                                             cursor.getBoundingClientRect().top + 2)
        .find((element) => element.matches("#screen > div > span"));
    const cells = [...document.querySelectorAll("#screen > div > span")].map((run) => {
        const style = getComputedStyle(run);
        return contrast(style.color, style.backgroundColor);
    });
    return { forced: matchMedia("(forced-colors: active)").matches,
             cursor: contrast(getComputedStyle(cursor, "::after").backgroundColor,
                              getComputedStyle(under).backgroundColor),
             text: Math.min(...cells) };
}

if (engine === "chromium") {
    test("chromium: in forced colours the cursor is seen and the screen's text is readable", async (t) => {
        const page = await at_the_first_question(t, await browser_with(), {
            // Through the protocol, as puppeteer's own call does not take it.
            before_load: async (page) => (await page.createCDPSession()).send("Emulation.setEmulatedMedia",
                { features: [{ name: "forced-colors", value: "active" }] }),
        });
        try {
            const seen = await page.evaluate(contrasts);
            assert.equal(seen.forced, true, "the page is in forced colours");
            assert.ok(seen.cursor >= 3, `the cursor against its cell: a contrast of ${seen.cursor.toFixed(2)}`);
            assert.ok(seen.text >= 4.5, `the least contrast of a character against its cell: ${seen.text.toFixed(2)}`);
        } finally {
            await page.close();
        }
    });
}

// In the page: how far each row's 80th column reaches past the screen's
// right edge, in pixels, and how much wider than the screen 80 characters
// in the rows' font are laid out, as the setting makes them.
function columns_in_the_screen() {
    const screen = document.getElementById("screen");
    const rows = [...screen.querySelectorAll(":scope > div")];
    const probe = rows[0].appendChild(document.createElement("span"));
    probe.textContent = "M".repeat(80);
    const wider = probe.offsetWidth / screen.clientWidth;
    probe.remove();
    const edge = screen.getBoundingClientRect().right;
    return { past: Math.max(...rows.map((row) => row.lastElementChild.getBoundingClientRect().right - edge)), wider };
}

// A minimum font size of 24 px in a desktop window 1024 px wide, and of 12 px
// on a phone held upright, 390 px wide; each larger than the screen's own.
const minimum_fonts = [
    { name: "24 px in a window 1024 px wide", minimum_font_px: 24, viewport: { width: 1024, height: 768 } },
    { name: "12 px on a phone held upright", minimum_font_px: 12,
      viewport: { width: 390, height: 844, isMobile: true, hasTouch: engine === "chromium", deviceScaleFactor: 3 } },
];

for (const { name, minimum_font_px, viewport } of minimum_fonts) {
    test_where_settable(`${engine}: a minimum font size of ${name} keeps all 80 columns inside the screen`,
                        async (t) => {
        const browser = await browser_with({ minimum_font_px });
        const page = await at_the_first_question(t, browser, { before_load: (page) => page.setViewport(viewport) });
        try {
            const fit = await page.evaluate(columns_in_the_screen);
            assert.ok(fit.wider > 1.1, `80 characters of the rows' font ${fit.wider.toFixed(2)} times the screen's ` +
                                       "width: the setting holds");
            assert.ok(fit.past <= 0.5, `the 80th column ends ${fit.past.toFixed(1)} px past the screen's edge`);
        } finally {
            await page.close();
        }
    });
}
