// SPDX-License-Identifier: MIT
// Until DOS runs, the screen tells how far loading has come, or what failed
// and a way to try again: never a black box that waits for ever.
import { kilobytes } from "./kilobytes.js";

const status = {
    box: document.getElementById("dos-status"),
    text: document.getElementById("loading-text"),
    bar: document.getElementById("loading"),
    failure: document.getElementById("failure"),
    retry: document.getElementById("retry"),
};


// Whether a file of the page's own could not load (load_failures.js has said
// so): then DOS is not started, and Try again loads the page afresh. A file
// that fails once DOS is on its way, such as a style sheet that comes late,
// is said all the same, and nothing of loading takes its place.
export const page_failed = () => document.documentElement.dataset.pageFailed !== undefined;

export function show_progress(loaded, total) {
    if (page_failed()) {
        return;
    }
    status.bar.max = total;
    status.bar.value = loaded;
    status.text.textContent = `Loading DOS… ${kilobytes(loaded)} of ${kilobytes(total)} KB`;
}

export function show_failure(error) {
    if (page_failed()) {
        return;
    }
    status.text.hidden = status.bar.hidden = true;
    status.failure.textContent = `DOS could not be started: ${error.message}. ` +
                                 "Check the connection, then try again.";
    status.failure.hidden = status.retry.hidden = false;
}

export function on_retry(start) {
    status.retry.addEventListener("click", start);
}

export function show_loading() {
    if (page_failed()) {
        return;
    }
    status.box.hidden = false;
    status.text.hidden = status.bar.hidden = false;
    status.failure.hidden = status.retry.hidden = true;
    status.text.textContent = "Loading DOS…";
    status.bar.removeAttribute("value");
}

export function show_running() {
    if (page_failed()) {
        return;
    }
    status.box.hidden = true;
}
