// SPDX-License-Identifier: MIT
// The visitors of the last release, in one browser engine (BROWSER_ENGINE:
// chromium or firefox): a visitor whose browser kept the last release's
// page (RELEASE_ROOT, built from the commit packaging/last_release names by
// packaging/last_release_site.sh) meets this build (WEB_ROOT) once the host's
// folder has it, deployed as docs/deploying.md says, and from the visit
// after the one that found it runs this build whole: its mark, every module
// and the machine, and DOS asking its first question. Then the visitor's
// storage holds this build alone, and with the host gone it still runs.
//
// Each build is known by its files as the build left them, not by what its
// worker lists, so the test holds whatever the worker of either build
// writes in its list.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, remove_dir, serve, temp_dir, until } from "./harness.mjs";
import { answer, first_question, sum_line } from "./page_session.mjs";

const engine = env.BROWSER_ENGINE ?? "chromium";
let browser;
let hosts; // the folders served, in the temporary folder
let builds; // [the last release, this build]

before(async () => {
    browser = await launch(engine);
    hosts = temp_dir("boam-upgrade");
    builds = [build_of("the last release", env.RELEASE_ROOT), build_of("this build", env.WEB_ROOT)];
});

after(async () => {
    await browser?.close();
    if (hosts) {
        remove_dir(hosts);
    }
});

// Every file of a site by its path, but the compressed copies beside them.
function files_of(site, folder = "") {
    return fs.readdirSync(path.join(site, folder), { withFileTypes: true }).flatMap((entry) => {
        const name = path.posix.join(folder, entry.name);
        return entry.isDirectory() ? files_of(site, name) : /\.(br|gz)$/.test(name) ? [] : [name];
    });
}

const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");
const mark_in = (html) => /<meta name="boam-build" content="([0-9a-f]+)">/.exec(html)?.[1];

// A build as its site holds it: its page's mark, each file's SHA-256, and
// what DOS needs of it, which a visit must get: the page itself, which may
// carry the modules, every module of its own (the service worker, a file of
// the host, is not the page's), the machine or the engine, and BOAM.COM.
function build_of(name, site) {
    const sums = new Map(files_of(site).map((file) => [file, sha256(fs.readFileSync(path.join(site, file)))]));
    const mark = mark_in(fs.readFileSync(path.join(site, "index.html"), "utf8"));
    assert.ok(mark, `${name}: no build mark in ${site}/index.html`);
    const needed = [...sums.keys()].filter((file) => /\.(js|wasm|css)$|^BOAM\.([0-9a-f]+\.)?COM$|^index\.html$/
        .test(file) && file !== "service_worker.js");
    assert.ok(needed.some((file) => file.endsWith(".COM")) && needed.some((file) => file.endsWith(".wasm")),
              `${name}: no BOAM.COM or machine in ${site}`);
    return { name, site, mark, sums, needed };
}

// The files and folders of a site, by their paths, in name order.
const entries_of = (site) => fs.readdirSync(site, { recursive: true }).map(String).sort();
const is_page = (name) => /^index\.html(\.br|\.gz)?$/.test(name);

// One step of a deployment of `build` into the host's folder, as
// docs/deploying.md gives them: "files", every file but the page, each with
// its compressed copies, in name order, as rsync copies them; "page", the
// page and its compressed copies; "clean", later, the files that `build`
// lacks removed, as rsync --delete removes them.
function deploy(folder, build, step) {
    fs.mkdirSync(folder, { recursive: true });
    if (step === "clean") {
        for (const name of entries_of(folder).reverse()) {
            if (!fs.existsSync(path.join(build.site, name))) {
                fs.rmSync(path.join(folder, name), { recursive: true, force: true });
            }
        }
        return;
    }
    for (const name of entries_of(build.site).filter((entry) => is_page(entry) === (step === "page"))) {
        const [from, to] = [path.join(build.site, name), path.join(folder, name)];
        if (fs.statSync(from).isDirectory()) {
            fs.mkdirSync(to, { recursive: true });
        } else {
            fs.copyFileSync(from, to);
        }
    }
}

// In a page: its mark, and the files of its folder `scope` that it loaded.
function what_the_page_loaded(scope) {
    const loaded = performance.getEntriesByType("resource").map((entry) => entry.name)
        .filter((url) => url.startsWith(scope)).map((url) => url.slice(scope.length).replace(/[?#].*/, ""));
    return { mark: document.querySelector('meta[name="boam-build"]')?.content, loaded: [...new Set(loaded)] };
}

// In a page: the SHA-256 of each of `files` as the page gets them now,
// through its worker where one serves it; null for one it cannot get.
async function as_the_page_gets_them(files) {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const sums = {};
    for (const file of files) {
        try {
            const response = await fetch(file);
            sums[file] = response.ok ? hex(await crypto.subtle.digest("SHA-256", await response.arrayBuffer())) : null;
        } catch {
            sums[file] = null;
        }
    }
    return sums;
}

// Which build `page` at `url` runs, whole: its mark is that build's, and
// what DOS needs of it and every file of its folder it loaded are that
// build's bytes. The worker's script, which the page of 1.0.0 asks the
// host for to learn of a newer build, is the host's.
async function build_of_the_page(page, url) {
    const { mark, loaded } = await page.evaluate(what_the_page_loaded, url);
    const build = builds.find((b) => b.mark === mark);
    assert.ok(build, `the page's mark ${mark} is of neither build`);
    const files = [...new Set([...build.needed, ...loaded])].filter((file) => file !== "service_worker.js");
    const sums = await page.evaluate(as_the_page_gets_them, files);
    const other = files.filter((file) => sums[file] !== build.sums.get(file));
    assert.deepEqual(other, [], `files not of ${build.name}, the build of the page's mark`);
    return build;
}

// In a page: the screen as its text view shows it, and where the page has
// the machine's hook, the rows of the machine's text memory.
function the_screen() {
    const memory = window.boamMachine?.cells();
    return { text: document.getElementById("screen-text")?.textContent ?? "",
             rows: memory && Array.from({ length: 25 }, (_, row) => String.fromCharCode(
                 ...Array.from({ length: 80 }, (_, column) => memory[(row * 80 + column) * 2])).trimEnd()) };
}

// A visit to `copy`: which build it ran, whole, once DOS asked its first
// question on the screen (this build's in its text memory too, through the
// page's hook for its tests), and once the page is done with its worker
// (window.boamKept, in both builds: the first visit's registration, the
// page of 1.0.0's check for a newer build). The caller closes the page.
async function visit(copy, { before_load } = {}) {
    const page = await browser.open(copy.url, { before_load });
    try {
        const screen = await until("DOS to ask its first question", async () => {
            const now = await page.evaluate(the_screen);
            return now.text.includes(first_question) ? now : null;
        });
        const build = await build_of_the_page(page, copy.url);
        if (build === builds[1]) {
            assert.ok(screen.rows?.some((row) => row.trim() === first_question),
                      `this build's text memory, read through window.boamMachine:\n${screen.rows?.join("\n")}`);
        }
        await page.evaluate(() => window.boamKept);
        return { page, build };
    } catch (error) {
        await page.close();
        throw error;
    }
}

// In the probe page: whether the copy at `scope` has a worker that has
// settled, active, none installing and none waiting.
async function settled(scope) {
    const registration = await navigator.serviceWorker.getRegistration(scope);
    const worker = registration?.active;
    if (worker?.state !== "activated" || registration.installing || registration.waiting) {
        return false;
    }
    // This build's worker says when it is done with a build it is taking;
    // the last release's has no such word, and takes none in the background.
    const channel = new MessageChannel();
    const answered = new Promise((resolve) => (channel.port1.onmessage = () => resolve(true)));
    worker.postMessage("settle", [channel.port2]);
    return Promise.race([answered, new Promise((resolve) => setTimeout(() => resolve(true), 1000))]);
}

// In the probe page: every cache of the host's, with the SHA-256 of each of
// its files by their paths in `scope`, and the page's mark.
async function caches_of(scope) {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const found = {};
    for (const name of await caches.keys()) {
        if (name === `boam ${scope}`) {
            continue; // this build's worker's note of which build serves
        }
        const cache = await caches.open(name);
        const files = {};
        for (const request of await cache.keys()) {
            const body = await (await cache.match(request)).arrayBuffer();
            const mark = /<meta name="boam-build" content="([^"]*)">/.exec(new TextDecoder().decode(body));
            const url = request.url.startsWith(scope) ? request.url.slice(scope.length) : request.url;
            files[url] = { sha256: hex(await crypto.subtle.digest("SHA-256", body)), mark: mark?.[1] };
        }
        found[name] = files;
    }
    return found;
}

// The build the visitor's storage holds, once the copy's worker has settled:
// one cache, every file in it of one build, the page by its mark, and all
// that DOS needs of that build there. Only this copy is on the host, so
// every cache of the host's is its.
async function storage_holds(host, copy) {
    const page = await browser.open(`${host.url}probe.html`);
    let found;
    try {
        await until(`the worker of ${copy.url} to settle`, () => page.evaluate(settled, copy.url));
        found = await page.evaluate(caches_of, copy.url);
    } finally {
        await page.close();
    }
    const held = Object.entries(found).map(([name, files]) => {
        const page_mark = files["index.html"]?.mark;
        const build = builds.find((b) => b.mark === page_mark);
        assert.ok(build, `the cache ${name} holds a page of neither build (mark ${page_mark})`);
        const other = Object.entries(files).filter(([file, { sha256 }]) =>
            build.sums.get(file) !== sha256).map(([file]) => file);
        assert.deepEqual(other, [], `files of the cache ${name} that are not ${build.name}'s`);
        const missing = build.needed.filter((file) => !(file in files));
        assert.deepEqual(missing, [], `the cache ${name} of ${build.name} lacks`);
        return build.name;
    });
    assert.equal(held.length, 1, `the visitor's storage holds ${held.length} builds: ${held.join(", ")}`);
    return held[0];
}

test(`${engine}: a visitor of the last release gets this build whole on the next visits, and keeps it alone`,
     async (t) => {
         const root = temp_dir("boam-host", hosts);
         const folder = path.join(root, "boam");
         deploy(folder, builds[0], "files");
         deploy(folder, builds[0], "page");
         // Each build's page as it was built, with no test aid of ours in
         // it: a page kept with one could not start with the host gone.
         const host = await serve(root, {
             aids: false,
             hold(pathname, request, response) {
                 if (pathname !== "/probe.html") {
                     return false;
                 }
                 response.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><title>probe</title>");
                 return true;
             },
         });
         const copy = { ...host, url: `${host.url}boam/` };
         // Each visit, by the build it ran, and the build in storage after
         // it: "last release/last release".
         const seen = [];
         const visit_and_look = async () => {
             const { page, build } = await visit(copy);
             await page.close();
             seen.push(`${build.name}/${await storage_holds(host, copy)}`);
             t.diagnostic(`visit ${seen.length}: ${seen.at(-1)}`);
             return build.name;
         };
         try {
             assert.equal(await visit_and_look(), builds[0].name, "the first visit, before the deployment");
             assert.equal(seen[0], "the last release/the last release", "kept after the first visit");
             // This build's files, a visit that runs one build whole, and
             // then its page.
             deploy(folder, builds[1], "files");
             await visit_and_look();
             deploy(folder, builds[1], "page");
             // The visit that finds this build runs either build whole; the
             // one after it runs this build, which storage then holds alone.
             await visit_and_look();
             assert.equal(await visit_and_look(), builds[1].name,
                          `the visit after the one that found this build; the visits: ${seen.join(", ")}`);
             assert.equal(seen.at(-1), "this build/this build", "the storage once this build ran");
             // The last release's files gone from the host, as later.
             deploy(folder, builds[1], "clean");
             assert.equal(await visit_and_look(), builds[1].name, "a visit once the old files were removed");
             host.close();
             // With the host gone, and the browser's own cache out of the
             // way, the worker alone answers: this build, and DOS runs the
             // dialogue.
             const { page, build } = await visit(copy, { before_load: (p) => p.setCacheEnabled(false) });
             try {
                 assert.equal(build.name, builds[1].name, "the visit with the host gone");
                 await page.click("#dos");
                 await answer(page, ["40\n", "3\n"]);
                 await until("the report, with the host gone", () => page.evaluate((line) =>
                     document.getElementById("screen-text").textContent.includes(line), sum_line(42).trim()));
             } finally {
                 await page.close();
             }
         } finally {
             host.close();
         }
     });
