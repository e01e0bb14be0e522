// SPDX-License-Identifier: MIT
// The page's first module, run as soon as the page's head is in (async):
// it starts checking and compiling what the DOS machine needs (carried in
// the page, or fetched where the page's copy fails its sum) while the
// browser parses and lays out the rest of the page, which on a phone's slow
// CPU took as long as the downloads. The page's main module
// (main.js), which needs the whole page, takes the loading over from
// window.boamDos, or loads anew where this one has not run.
import { load_dos } from "./loader.js";

performance.mark("DOS files asked for");
const files = JSON.parse(document.getElementById("dos-files").textContent);
let heard = null;
let latest = null;
const loading = load_dos(files, (loaded, total) => {
    latest = [loaded, total];
    heard?.(loaded, total);
});
loading.catch(() => {}); // told by the main module, which takes it

// `take(on_progress)`: the loading begun here, once, its progress told to
// `on_progress` from what came so far; null after the first take, for a
// Try again loads anew.
let taken = false;
window.boamDos = {
    take(on_progress) {
        if (taken) {
            return null;
        }
        taken = true;
        heard = on_progress;
        if (latest) {
            on_progress(...latest);
        }
        return loading;
    },
};
