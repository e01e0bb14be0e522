// SPDX-License-Identifier: MIT
// A file of the page's own that cannot load (its modules, its style, the
// engine's script: a 404, a module of the wrong type, a broken connection)
// is said in words, with Try again, which loads the page afresh. The first
// script of the page, and a classic one, so that it runs, and hears of every
// failure, before any other file of the page has come; without it, a page
// whose module is missing would say "Loading DOS…" for ever. The engine's
// files that the page fetches itself (loader.js) tell of their own failures.
"use strict";

(() => {
    // The elements whose loading fails the page: the fetches of the engine's
    // files (rel=preload) are told of by the loader, and the icons and the
    // manifest are not needed to run.
    const needed = (element) =>
        element instanceof HTMLScriptElement ||
        (element instanceof HTMLLinkElement && ["stylesheet", "modulepreload"].includes(element.rel));

    function tell(file) {
        const status = document.getElementById("dos-status");
        if (status.dataset.pageFailed !== undefined) {
            return; // the first failure is told; the rest follow from it
        }
        status.dataset.pageFailed = file;
        status.hidden = false;
        document.getElementById("loading-text").hidden = document.getElementById("loading").hidden = true;
        const failure = document.getElementById("failure");
        failure.textContent = `DOS could not be started: the page's file ${file} could not be loaded. ` +
                              "Check the connection, then try again.";
        failure.hidden = false;
        const retry = document.getElementById("retry");
        retry.hidden = false;
        // A module that failed cannot be asked for again in this page.
        retry.addEventListener("click", () => location.reload());
    }

    // Errors of loading do not bubble; they are heard on their way down.
    addEventListener("error", (event) => {
        const element = event.target;
        if (!needed(element)) {
            return;
        }
        // Named as the page names it, from its own folder.
        const folder = new URL(".", location.href).href;
        const url = element.src || element.href;
        const file = url.startsWith(folder) ? url.slice(folder.length) : url;
        if (document.readyState === "loading") {
            document.addEventListener("DOMContentLoaded", () => tell(file), { once: true });
        } else {
            tell(file);
        }
    }, true);
})();
