// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the files of one build of the page in
// a cache of their own, and serves the page from them, so that after one
// visit DOS runs with no network and comes back at once from any host.
//
// The worker is the same for every build. It learns a build from its page,
// index.html, which names its files, each with its SHA-256 (web/gather.cmake),
// and a file's name carries its content, so that a page only ever loads its
// own build's files. At the start of each visit it asks the host for the
// page, and takes a newer build by itself, without the browser's update of
// the worker: Chromium can hold a registration or an update back for
// minutes, so a returning visitor with short visits never got a new build.
//
// A build is all or nothing. A new build is taken into a cache of its own
// only when every file came as the build wrote it (its SHA-256, or for the
// page, which a host may add to, the build's mark in it); a build refused
// leaves no cache behind. Until the new build takes over, the old one serves
// every visit, and it takes over at the first moment no page of the old one
// is open (a visit's start, or once the visitor closed the last one); then
// the old cache goes. So an open page keeps its build, and storage holds one
// build but while the next waits for the old one's pages to close.
//
// Classic script, no modules: every browser with service workers runs it.
"use strict";

// This copy of the page's own caches: its scope, for two copies of the page
// on one host (side by side, or one in the other's folder) keep apart, and
// each build's id.
const scope = self.registration.scope;
const prefix = `boam ${scope} `;
const page_url = new URL("index.html", scope).href;
// Which build serves, and which waits to take over, kept across the worker's
// restarts in a cache of their own: { current, next }, each { id, files } or
// null.
const state_cache = `boam ${scope}`;
const state_url = new URL("boam-builds.json", scope).href;

// The page of release 1.0.0 learns of a newer build from this line of its
// worker's script, and where the id is not its own registers the worker
// anew under an address of its own. No build of that release has this id,
// so each of its pages takes this worker at the first visit it finds it.
const build = { "id": "0" };

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The build a page names: its mark and its files, or null for a page that
// is not one of ours.
function build_of_page(text) {
    const id = /<meta name="boam-build" content="([0-9a-f]{64})">/.exec(text)?.[1];
    const files = /<script type="application\/json" id="boam-files">([^<]*)<\/script>/.exec(text)?.[1];
    return id && files ? { id, files: JSON.parse(files) } : null;
}

const sha256 = async (bytes) => hex(await crypto.subtle.digest("SHA-256", bytes));
const policy_sum = async (text) =>
    `'sha256-${btoa(String.fromCharCode(...new Uint8Array(await crypto.subtle.digest("SHA-256",
                                                                                     new TextEncoder().encode(text)))))}'`;

// Whether the page's own script and style, which the build put into it, are
// each allowed by the page's policy: a page changed on its way (a minifier,
// a line added to its module) is refused by it, and kept, it would be
// refused at every visit until the next build. A script or style the host
// added beside them is none of the page's, and the policy refuses it alone.
async function runs_by_its_policy(text) {
    const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(text)?.[1];
    const parts = [/<script id="load-failures">([\s\S]*?)<\/script>/, /<style id="page-style">([\s\S]*?)<\/style>/,
                   /<script type="module" async id="dos-first">([\s\S]*?)<\/script>/,
                   /<script type="module" id="page-script">([\s\S]*?)<\/script>/]
        .map((part) => part.exec(text)?.[1]?.replace(/\r\n?/g, "\n"));
    if (!policy || parts.includes(undefined)) {
        return false;
    }
    const allowed = new Set(policy.split(/[\s;]+/));
    return (await Promise.all(parts.map(policy_sum))).every((sum) => allowed.has(sum));
}

// Whether a response is the build's file: the right bytes, or for the page,
// the build's mark in it, and its own script and style as its policy allows.
async function as_built(file, response) {
    if (!response.ok) {
        return false;
    }
    const bytes = await response.clone().arrayBuffer();
    if (file.mark) {
        const text = new TextDecoder().decode(bytes);
        return text.includes(file.mark) && (await runs_by_its_policy(text));
    }
    return (await sha256(bytes)) === file.sha256;
}

// The files the worker keeps of `build`, the page among them, by address.
const kept_files = (build) => [{ url: "index.html", mark: build.id }, ...build.files]
    .map((file) => ({ ...file, href: new URL(file.url, scope).href }));

// A file of the build as the host has it now: asked whether the browser's
// own copy is still the host's, and where that copy is not the build's (a
// host whose times cannot tell two builds apart), fetched whole. Null where
// the host has no such file of this build.
async function fetch_as_built(file) {
    for (const cache of ["no-cache", "reload"]) {
        const response = await fetch(new Request(file.href, { cache }));
        if (await as_built(file, response)) {
            return response;
        }
    }
    return null;
}

// The build's file as `from`, the build kept now, has it already, or null:
// a file that did not change, such as the machine, is not fetched again.
async function kept_copy(file, from) {
    if (!from || !from.files.some((f) => f.url === file.url && f.sha256 === file.sha256)) {
        return null;
    }
    const response = await caches.match(file.href, { cacheName: prefix + from.id });
    return response && (await as_built(file, response)) ? response : null;
}

let state_now = null;
let known = null; // the state, once read, for the fetches that must know at once
function state() {
    state_now ??= caches.match(state_url, { cacheName: state_cache })
        .then((response) => (response ? response.json() : { current: null, next: null }))
        .then((read) => (known = read));
    return state_now;
}
async function write_state(next_state) {
    const cache = await caches.open(state_cache);
    await cache.put(state_url, new Response(JSON.stringify(next_state)));
    state_now = Promise.resolve((known = next_state));
}

// The state's changes, one at a time.
let changes = Promise.resolve();
function change(task) {
    const done = changes.then(task);
    changes = done.catch(() => {});
    return done;
}

// Every file of `build`, checked before its cache is made; any file not as
// built fails the whole take, and the build before serves on. A cache that
// could not be filled goes too.
async function take(build, from) {
    const responses = await Promise.all(kept_files(build).map(async (file) => {
        const response = (await kept_copy(file, from)) ?? (await fetch_as_built(file));
        if (!response) {
            throw new Error(`${file.url} is not the file of build ${build.id}`);
        }
        return [file.href, response];
    }));
    const name = prefix + build.id;
    try {
        const cache = await caches.open(name);
        for (const [url, response] of responses) {
            await cache.put(url, response);
        }
    } catch (error) {
        await caches.delete(name);
        throw error;
    }
}

// Whether the cache of `build` is still there: the visitor may clear the
// site's data with the page open.
const still_kept = (build) => (build ? caches.has(prefix + build.id) : Promise.resolve(false));

// Asks the host for its page, and takes the build it names where that is
// neither the build kept nor the one waiting. With no build kept (the first
// install, or the cache cleared), the host's build serves from the next
// visit on. Past the browser's cache: a host whose file times cannot tell
// two builds apart would say the page had not changed.
async function check_the_host() {
    const response = await fetch(new Request(page_url, { cache: "reload" }));
    const build = response.ok ? build_of_page(await response.text()) : null;
    if (!build) {
        return;
    }
    const { current, next } = await state();
    const current_kept = await still_kept(current);
    if ((build.id === current?.id && current_kept) || (build.id === next?.id && (await still_kept(next)))) {
        return;
    }
    await take(build, current_kept ? current : null);
    await change(async () => {
        const now = await state();
        // The build kept waits for its pages to close, unless this is it,
        // taken anew, or its cache is gone.
        const kept = now.current && now.current.id !== build.id && (await still_kept(now.current));
        await write_state(kept ? { current: now.current, next: build } : { current: build, next: null });
        if (now.next && now.next.id !== build.id) {
            await caches.delete(prefix + now.next.id);
        }
    });
}

// One check at a time: a visit that starts while one runs waits for it.
let checking = null;
function check() {
    checking ??= check_the_host().finally(() => (checking = null));
    return checking;
}

// The address of the build's file that `url` asks for: the folder itself is
// its index.html, and a query, as a link's, asks for the same file.
function address_of(url) {
    const address = new URL(url);
    address.search = "";
    address.hash = "";
    return address.href === scope ? page_url : address.href;
}

// The pages of this copy open now; pages of other folders in the scope, as
// a copy nested in this one's folder, are not.
async function pages_open() {
    const windows = await clients.matchAll({ type: "window" });
    return windows.filter((client) => address_of(client.url) === page_url);
}

// The waiting build takes over once no page of the build kept is open.
function switch_if_free() {
    return change(async () => {
        const { current, next } = await state();
        if (!next || (await pages_open()).length > 0) {
            return;
        }
        await write_state({ current: next, next: null });
        if (current) {
            await caches.delete(prefix + current.id);
        }
    });
}

// After a visit that took a new build, the worker watches for the old
// build's pages to close, for a while: storage then holds one build again
// without waiting for the next visit, which would switch all the same.
async function switch_when_free() {
    for (const end = Date.now() + 30000; Date.now() < end; await pause(500)) {
        await switch_if_free();
        if (!(await state()).next) {
            return;
        }
    }
}

// The watch of the last visit, done once the waiting build took over or the
// watch gave up.
let watching = Promise.resolve();
function watch() {
    watching = switch_when_free().catch(() => {});
    return watching;
}

// The caches of this copy that no build of it names, as an older worker's.
async function forget_other_builds() {
    const { current, next } = await state();
    const names = new Set([current, next].filter(Boolean).map((build) => prefix + build.id));
    const all = await caches.keys();
    await Promise.all(all.filter((name) => name.startsWith(prefix) && !names.has(name))
        .map((name) => caches.delete(name)));
}

// The page of a visit: the waiting build's, if it can take over now, else
// the kept one's. Should the cache be gone under the worker, the host's
// page, which names its own build's files.
async function the_page(request) {
    await switch_if_free().catch(() => {});
    const { current } = await state();
    const page = current && (await caches.match(page_url, { cacheName: prefix + current.id }));
    return page ?? fetch(request);
}

// A file of a kept build: from the build's cache. Should the cache have been
// cleared under the worker, the host's file of that name, which is the
// build's, for its name carries its content.
async function answer(request, address) {
    const { current, next } = await state();
    for (const build of [current, next]) {
        if (build && kept_files(build).some((file) => file.href === address)) {
            const kept = await caches.match(address, { cacheName: prefix + build.id });
            if (kept) {
                return kept;
            }
        }
    }
    return fetch(request);
}

// A file of a kept build that the page asks for past every cache, having
// found its copy damaged: the host's, which mends the build's copy where it
// is the build's file.
async function mended(request, address) {
    const response = await fetch(request);
    const { current } = await state();
    const file = current && kept_files(current).find((f) => f.href === address);
    if (file && (await as_built(file, response))) {
        const cache = await caches.open(prefix + current.id);
        await cache.put(address, response.clone()).catch(() => {});
    }
    return response;
}

// Whether `address` may be a file of a kept build: until the state is read,
// any might.
state().catch(() => {});
function ours(address) {
    return !known || [known.current, known.next].some((build) => build &&
        kept_files(build).some((file) => file.href === address));
}

self.addEventListener("install", (event) => {
    event.waitUntil(check().then(async () => {
        if (!(await state()).current) {
            throw new Error("the host's page is not a build that could be kept");
        }
    }));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(forget_other_builds());
});

// What the builds do not hold, a download of the release, goes to the host.
self.addEventListener("fetch", (event) => {
    if (event.request.method !== "GET") {
        return;
    }
    const address = address_of(event.request.url);
    if (event.request.mode === "navigate" && address === page_url) {
        event.respondWith(the_page(event.request));
        event.waitUntil(check().then(watch, () => {}));
    } else if (ours(address)) {
        // The page's own mark, not the request's cache mode, which a browser's
        // tools may set on every request.
        const damaged = event.request.headers.has("Boam-Damaged-Copy");
        event.respondWith(damaged ? mended(event.request, address) : answer(event.request, address));
    }
});

// For the page's tests: answers, once the worker is done with any build it
// is taking, and where no page of this copy is open, with its watch for
// them to close, with the ids of the build kept and of the one waiting. It
// makes no switch of its own: storage between visits is what the worker
// left by itself.
self.addEventListener("message", (event) => {
    if (event.data !== "settle") {
        return;
    }
    event.waitUntil((async () => {
        await (checking ?? Promise.resolve()).catch(() => {});
        if ((await pages_open()).length === 0) {
            await watching;
        }
        const { current, next } = await state();
        event.ports[0].postMessage({ current: current?.id ?? null, next: next?.id ?? null });
    })());
});
