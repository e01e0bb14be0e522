// SPDX-License-Identifier: MIT
// After the first visit, the page runs with no network: its service worker
// (service_worker.js) keeps this build's files, and takes a newer build
// whole by itself, at the start of a visit, for the visit after. A browser
// that has no service workers, or refuses this one, still runs the page as
// it is.

// A visit that its own copy's worker does not serve yet registers it, once
// DOS runs, so that keeping the build never slows the first start. A page
// served by the worker of a copy in a folder above this one, which keeps
// none of this copy's files, registers its own too: a worker's scope is its
// folder, and the browser gives each page the worker of the nearest. Once
// registered, the worker needs nothing of the page: it finds each newer
// build itself, so that no visit waits on the browser's registrations,
// which Chromium can hold back for minutes. Resolves once the host has been
// asked for the worker.
export async function keep_for_offline() {
    if (!("serviceWorker" in navigator)) {
        return;
    }
    // The page of release 1.0.0 registered it with a query of its own.
    const own = new URL("service_worker.js", location.href).href;
    if (navigator.serviceWorker.controller?.scriptURL.split("?")[0] === own) {
        return;
    }
    try {
        await navigator.serviceWorker.register("service_worker.js");
    } catch {
        // not kept: the page runs from the network, as before
    }
}
