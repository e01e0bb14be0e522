// SPDX-License-Identifier: MIT
// After the first visit, the page runs with no network: its service worker
// (service_worker.js) keeps this build's files, and takes a newer build
// whole for the visit after. A browser that has no service workers, or
// refuses this one, still runs the page as it is.

// How long DOS waits, at most, for a visit's question to the host.
const ask_wait_ms = 1500;

// A visit the worker serves asks the host for a newer build before DOS
// starts, and DOS waits for the answer, `ask_wait_ms` at most. Asked once
// DOS runs, the question waited about a minute in Chromium before it reached
// the host, and a short visit never asked at all. Resolves once the host has
// been asked, or at once on a visit the worker does not serve.
export function ask_for_a_newer_build() {
    if (!navigator.serviceWorker?.controller) {
        return Promise.resolve();
    }
    return navigator.serviceWorker.getRegistration().then((registration) => registration?.update())
        .catch(() => {}); // no answer, or none to take: the build there is serves on
}

// `asked`, or the end of its wait, whichever comes first.
export function at_most_a_moment(asked) {
    return Promise.race([asked, new Promise((resolve) => setTimeout(resolve, ask_wait_ms))]);
}

// A visit the worker does not serve yet registers it, once DOS runs, so that
// keeping the build never slows the first start. Resolves once the host has
// been asked for the worker.
export async function keep_for_offline() {
    if (!("serviceWorker" in navigator) || navigator.serviceWorker.controller) {
        return;
    }
    try {
        await navigator.serviceWorker.register("service_worker.js");
    } catch {
        // not kept: the page runs from the network, as before
    }
}
