// SPDX-License-Identifier: MIT
// A part of the page's own that cannot load or run is said in words, with
// Try again, which loads the page afresh: a file of its own that a page
// still names (a 404, a module of the wrong type, a broken connection), and
// the script and style that the build put into the page, which the page's
// policy refuses when a host changed them on their way (their SHA-256 is in
// the policy). The first script of the page, and a classic one, so that it
// runs, and hears of every failure, before any other part of the page has
// come; without it, such a page would say "Loading DOS…" for ever. The
// machine's files, which the page fetches itself (loader.js), tell of their
// own failures.
"use strict";

(() => {
    // The elements whose loading fails the page: the fetches of the engine's
    // files (rel=preload) are told of by the loader, and the icons and the
    // manifest are not needed to run.
    const needed = (element) =>
        element instanceof HTMLScriptElement ||
        (element instanceof HTMLLinkElement && ["stylesheet", "modulepreload"].includes(element.rel));

    function tell(what) {
        const status = document.getElementById("dos-status");
        if (status.dataset.pageFailed !== undefined) {
            return; // the first failure is told; the rest follow from it
        }
        status.dataset.pageFailed = what;
        status.hidden = false;
        document.getElementById("loading-text").hidden = document.getElementById("loading").hidden = true;
        const failure = document.getElementById("failure");
        failure.textContent = `DOS could not be started: the page's ${what} could not be loaded. ` +
                              "Check the connection, then try again.";
        failure.hidden = false;
        const retry = document.getElementById("retry");
        retry.hidden = false;
        // A module that failed cannot be asked for again in this page.
        retry.addEventListener("click", () => location.reload());
    }

    // Marked on the page at once, so that the page's module, which runs
    // before DOMContentLoaded, does not start DOS; said once the page's
    // elements are there.
    const tell_when_parsed = (what) => {
        document.documentElement.dataset.pageFailed ??= what;
        if (document.readyState === "loading") {
            document.addEventListener("DOMContentLoaded", () => tell(what), { once: true });
        } else {
            tell(what);
        }
    };

    // The page's own script or style, in the page, refused by its policy;
    // a script or style that a host added, refused too, is none of the
    // page's, which runs without it.
    addEventListener("securitypolicyviolation", (event) => {
        const own = { "page-script": "script", "dos-first": "script", "page-style": "style" }[event.target?.id];
        if (own && event.blockedURI === "inline") {
            tell_when_parsed(`own ${own}, changed on its way,`);
        }
    }, true);

    // Errors of loading do not bubble; they are heard on their way down.
    addEventListener("error", (event) => {
        const element = event.target;
        if (!needed(element)) {
            return;
        }
        // Named as the page names it, from its own folder.
        const folder = new URL(".", location.href).href;
        const url = element.src || element.href;
        tell_when_parsed(`file ${url.startsWith(folder) ? url.slice(folder.length) : url}`);
    }, true);
})();
