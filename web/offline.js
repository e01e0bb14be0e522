// SPDX-License-Identifier: MIT
// After the first visit, the page runs with no network: its service worker
// (service_worker.js) keeps this build's files, and takes a newer build
// whole by itself, at the start of a visit, for the visit after. A browser
// that has no service workers, or refuses this one, still runs the page as
// it is; where the host is what keeps it from being kept, the visitor is
// told.

// A worker that is installing: whether it keeps the build (it refuses one
// whose files the host does not give as the page names them).
const kept = (worker) => new Promise((resolve) => {
    const look = () => {
        if (worker.state === "redundant") {
            resolve(false);
        } else if (worker.state !== "installing") {
            resolve(true);
        }
    };
    worker.addEventListener("statechange", look);
    look();
});

// A visit that its own copy's worker does not serve yet registers it, once
// DOS runs, so that keeping the build never slows the first start. A page
// served by the worker of a copy in a folder above this one, which keeps
// none of this copy's files, registers its own too: a worker's scope is its
// folder, and the browser gives each page the worker of the nearest. Once
// registered, the worker needs nothing of the page: it finds each newer
// build itself, so that no visit waits on the browser's registrations,
// which Chromium can hold back for minutes. Resolves once the worker has
// kept the build or refused it: to null, or to why the page will not work
// offline, where the host is why.
export async function keep_for_offline() {
    if (!("serviceWorker" in navigator)) {
        return null;
    }
    // The page of release 1.0.0 registered it with a query of its own.
    const own = new URL("service_worker.js", location.href).href;
    if (navigator.serviceWorker.controller?.scriptURL.split("?")[0] === own) {
        return null;
    }
    let registration;
    try {
        registration = await navigator.serviceWorker.register("service_worker.js");
    } catch (error) {
        // A browser that keeps no workers for this page (a private window,
        // a setting) says so with a SecurityError: the host is not why.
        return error.name === "SecurityError" ? null
            : "its service worker, service_worker.js, could not be loaded from the host";
    }
    const installing = registration.installing;
    return installing && !(await kept(installing))
        ? "the host did not give every file of it as this page names them"
        : null;
}
