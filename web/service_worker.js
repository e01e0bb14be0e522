// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the files of one build of the page in
// a cache of their own, and serves the page from them, so that after one
// visit DOS runs with no network and comes back at once from any host.
//
// A build is all or nothing. A new build is taken into a cache of its own
// only when every file came as the build wrote it (its SHA-256, or for the
// page, which a host may add to, the build's mark in it); until the new
// build takes over, the old one serves every file, and once it has, the old
// cache goes. So no page ever gets files of two builds.
//
// The build writes its own list into `build` below (web/gather.cmake).
// Classic script, no modules: every browser with service workers runs it.
"use strict";

const build = /* @BUILD@ */ { id: "unbuilt", files: [] };

// This copy of the page's own caches: its scope, for two copies of the page
// on one host keep apart, and its build.
const scope = self.registration.scope;
const prefix = `boam ${scope} `;
const cache_name = prefix + build.id;
// The addresses of the build's files, found once, for every request.
const built = new Set(build.files.map((file) => new URL(file.url, scope).href));

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");

// Whether a response is the build's file: the right bytes, or for the page,
// the build's mark in it.
async function as_built(file, response) {
    if (!response.ok) {
        return false;
    }
    const bytes = await response.clone().arrayBuffer();
    if (file.mark) {
        return new TextDecoder().decode(bytes).includes(file.mark);
    }
    return hex(await crypto.subtle.digest("SHA-256", bytes)) === file.sha256;
}

// A file of the build as the host has it now: asked whether the browser's
// own copy is still the host's, and where that copy is not the build's (a
// host whose times cannot tell two builds apart), fetched whole. Null where
// the host has no such file of this build.
async function fetch_as_built(file) {
    for (const cache of ["no-cache", "reload"]) {
        const response = await fetch(new Request(file.url, { cache }));
        if (await as_built(file, response)) {
            return response;
        }
    }
    return null;
}

// Every file of the build, checked; any file not as built fails the whole
// install, and the build before serves on.
async function take_the_build() {
    const cache = await caches.open(cache_name);
    const responses = await Promise.all(build.files.map(async (file) => {
        const response = await fetch_as_built(file);
        if (!response) {
            throw new Error(`${file.url} is not the file of build ${build.id}`);
        }
        return [file.url, response];
    }));
    for (const [url, response] of responses) {
        await cache.put(url, response);
    }
}

// The caches of this copy's other builds.
async function forget_other_builds() {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(prefix) && name !== cache_name)
        .map((name) => caches.delete(name)));
}

// The address of the build's file that `request` asks for, or null: the
// folder itself is its index.html.
function built_file(request) {
    if (request.method !== "GET") {
        return null;
    }
    const url = new URL(request.url);
    url.search = "";
    url.hash = "";
    const wanted = url.href === scope ? new URL("index.html", scope).href : url.href;
    return built.has(wanted) ? wanted : null;
}

// The build's file from its cache; the network only for what the build does
// not hold (a download), or should the cache have been cleared under it.
async function answer(request, url) {
    const cache = await caches.open(cache_name);
    return (await cache.match(url)) ?? fetch(request);
}

self.addEventListener("install", (event) => {
    event.waitUntil(take_the_build());
});

self.addEventListener("activate", (event) => {
    event.waitUntil(forget_other_builds().then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
    const url = built_file(event.request);
    if (url) {
        event.respondWith(answer(event.request, url));
    }
});
