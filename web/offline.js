// SPDX-License-Identifier: MIT
// After the first visit, the page runs with no network: its service worker
// (service_worker.js) keeps this build's files, and takes a newer build
// whole for the visit after. A browser that has no service workers, or
// refuses this one, still runs the page as it is.

// How long DOS waits, at most, for a visit's question to the host: enough
// for a slow network, and a bound for one that answers nothing.
const ask_wait_ms = 5000;

// A visit to a page already registered asks the host for a newer build
// before DOS starts, and DOS waits for the answer. Chromium holds back a
// question to the host that is under way while DOS runs, about a minute, and
// every later one waits behind it: asked once DOS ran, a short visit never
// asked at all. Asked before, the answer comes in a round trip, and a little
// over a second when a page of this build closed a moment ago, as on a
// reload. Resolves once the host has been asked, or at once on a first
// visit.
export function ask_for_a_newer_build() {
    if (!("serviceWorker" in navigator)) {
        return Promise.resolve();
    }
    return navigator.serviceWorker.getRegistration().then((registration) => registration?.update())
        .catch(() => {}); // no answer, or none to take: the build there is serves on
}

// `asked`, or the end of its wait, whichever comes first.
export function at_most_the_wait(asked) {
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
