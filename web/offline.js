// SPDX-License-Identifier: MIT
// After the first visit, the page runs with no network: its service worker
// (service_worker.js) keeps this build's files. Asked for once DOS runs, so
// that keeping them never slows the first start. Each visit also asks the
// host for a newer build, which the worker takes whole for the next visit.
// A browser that has no service workers, or refuses this one, still runs
// the page as it is. Resolves once the host has been asked.
export async function keep_for_offline() {
    if (!("serviceWorker" in navigator)) {
        return;
    }
    try {
        const registration = await navigator.serviceWorker.register("service_worker.js");
        await registration.update();
    } catch {
        // not kept: the page runs from the network, as before
    }
}
