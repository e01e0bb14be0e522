// SPDX-License-Identifier: MIT
// After the first visit, the page runs with no network: its service worker
// (service_worker.js) keeps this build's files, and takes a newer build
// whole for the visit after. A browser that has no service workers, or
// refuses this one, still runs the page as it is.

// This page's build, as its worker names it too.
const this_build = () => document.querySelector('meta[name="boam-build"]')?.content;

// The build that the host's worker, `script`, keeps, or null.
function build_of_worker(script) {
    return /^const build = \{ "id": "([0-9a-f]+)"/m.exec(script)?.[1] ?? null;
}

// A visit to a page already registered asks the host which build its worker
// keeps, and where that is not this page's build, registers that worker
// under an address never asked for before, so that the browser installs it
// for the next visit. The page asks itself, at once: the browser's own check
// (registration.update()), asked for once DOS ran, was held back about a
// minute in Chromium, and every check after it waited behind it, so that a
// short visit never found a new build. And the browser's check asks the host
// whether the worker changed since the date of the one it has: a host whose
// file times cannot tell two builds apart, deployed within a second, says
// no. So the worker is fetched whole, a few kilobytes, past the browser's
// cache. Resolves once the host has answered, or at once on a first visit.
export async function ask_for_a_newer_build() {
    try {
        if (!("serviceWorker" in navigator) || !(await navigator.serviceWorker.getRegistration())) {
            return;
        }
        const response = await fetch("service_worker.js", { cache: "reload" });
        const build = response.ok ? build_of_worker(await response.text()) : null;
        if (build && build !== this_build()) {
            await navigator.serviceWorker.register(`service_worker.js?build=${build}&visit=${Date.now()}`);
        }
    } catch {
        // no answer, or a worker refused: the build there is serves on
    }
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
