// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the files of one build of the page in
// a cache of their own, and serves the page from them, so that after one
// visit DOS runs with no network and comes back at once from any host.
//
// A build is all or nothing. A new build is taken into a cache of its own
// only when every file came as the build wrote it (its SHA-256, or for the
// page, which a host may add to, the build's mark in it); a build refused
// leaves no cache behind. Until the new build takes over, the old one serves
// every file, and once it has, the old cache goes. A page keeps the worker
// it was loaded under, or none, until it closes: the new build takes over
// no page already open. So no page ever gets files of two builds.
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
// The build's files by their addresses, found once, for every request.
const built = new Map(build.files.map((file) => [new URL(file.url, scope).href, file]));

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

// Every file of the build, checked before its cache is made; any file not
// as built fails the whole install, and the build before serves on. A cache
// that could not be filled goes too.
async function take_the_build() {
    const responses = await Promise.all(build.files.map(async (file) => {
        const response = await fetch_as_built(file);
        if (!response) {
            throw new Error(`${file.url} is not the file of build ${build.id}`);
        }
        return [file.url, response];
    }));
    try {
        const cache = await caches.open(cache_name);
        for (const [url, response] of responses) {
            await cache.put(url, response);
        }
    } catch (error) {
        await caches.delete(cache_name);
        throw error;
    }
}

// The caches of this copy's other builds.
async function forget_other_builds() {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(prefix) && name !== cache_name)
        .map((name) => caches.delete(name)));
}

// The build's file that `request` asks for, or null: the folder itself is
// its index.html, and a query, as a link's, asks for the same file.
function built_file(request) {
    if (request.method !== "GET") {
        return null;
    }
    const url = new URL(request.url);
    url.search = "";
    url.hash = "";
    return built.get(url.href === scope ? new URL("index.html", scope).href : url.href) ?? null;
}

// The build's file from its cache. Should the cache have been cleared under
// the worker, the host's file, if it is still this build's: a page never
// gets a file of another build.
async function answer(file) {
    const cache = await caches.open(cache_name);
    return (await cache.match(file.url)) ?? (await fetch_as_built(file)) ?? Response.error();
}

self.addEventListener("install", (event) => {
    event.waitUntil(take_the_build());
});

self.addEventListener("activate", (event) => {
    event.waitUntil(forget_other_builds());
});

// What the build does not hold, a download of the release, goes to the host.
self.addEventListener("fetch", (event) => {
    const file = built_file(event.request);
    if (file) {
        event.respondWith(answer(file));
    }
});
