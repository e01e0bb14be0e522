// SPDX-License-Identifier: MIT
// The page as an app, in one browser engine (BROWSER_ENGINE: chromium or
// firefox), served from sub-folders of its host, as a visitor keeps it:
// after one visit its service worker serves it, at every address of it and
// with the host gone, with the browser's own HTTP cache out of the way; short
// visits back to back take a new build by the second visit after it is
// deployed; a hard reload and a first visit run one build whole at each step
// of a deployment; a copy in another copy's folder runs offline; and a file
// of the page that cannot load is said in words. In Chromium also the
// promises of the worker, each against real deployments: a build all or
// nothing in any order of a host's files changing, an open page left with its
// build, storage holding one build, two copies on one host kept apart, a
// short visit finding a new build, the worker's failures of storage, and the
// installed app in its folder.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, guard_ms, on_path, pause, remove_dir, serve, temp_dir, until } from "./harness.mjs";
import { answer, open_the_page, program_running, sum_line, told_slogan } from "./page_session.mjs";

const engine = env.BROWSER_ENGINE ?? "chromium";
const chromium_only = engine !== "chromium" && "the worker is the same in every engine; Chromium shows it";
let browser;
let sites; // build B and the hosts' folders
let builds; // [A, B], as their workers list them

before(async () => {
    browser = await launch(engine);
    sites = temp_dir("boam-builds");
    builds = [build_of(env.WEB_ROOT), build_of(rebuilt(sites))];
});

after(async () => {
    await browser?.close();
    if (sites) {
        remove_dir(sites);
    }
});

// The page's build: its mark, and each file it keeps with its SHA-256, as
// the build wrote them into its page; the page itself by the mark.
function build_of(site) {
    const page = fs.readFileSync(path.join(site, "index.html"), "utf8");
    const id = /<meta name="boam-build" content="([0-9a-f]{64})">/.exec(page)[1];
    const files = JSON.parse(/<script type="application\/json" id="boam-files">([^<]*)<\/script>/.exec(page)[1]);
    return { site, id, files: [{ url: "index.html", mark: id }, ...files] };
}
const name_of = (build) => (build === builds[0] ? "A" : "B");

// Build B: the same page with one module and the page's text changed,
// gathered as the build gathers it.
function rebuilt(folder) {
    const tree = path.join(folder, "tree");
    const source = path.join(tree, "web");
    fs.mkdirSync(source, { recursive: true });
    const root = new URL("../..", import.meta.url).pathname;
    const web = path.join(root, "web");
    for (const name of fs.readdirSync(web)) {
        if (name !== "node_modules") {
            fs.cpSync(path.join(web, name), path.join(source, name), { recursive: true });
        }
    }
    for (const [from, to] of [[path.join(web, "node_modules"), path.join(source, "node_modules")],
                              [path.join(root, "LICENSE"), path.join(tree, "LICENSE")],
                              [path.join(root, "tools"), path.join(tree, "tools")]]) {
        fs.symlinkSync(from, to);
    }
    fs.appendFileSync(path.join(source, "main.js"), "// build B\n");
    const page = path.join(source, "index.html");
    fs.writeFileSync(page, fs.readFileSync(page, "utf8").replace("<h1>BOAM.COM</h1>", "<h1>BOAM.COM, B</h1>"));
    const b = path.join(folder, "b");
    execFileSync("cmake", [`-DSOURCE=${source}`, `-DTARGET=${b}`, `-DPROGRAM=${env.BOAM_COM_PATH}`,
                           `-DMACHINE=${env.MACHINE_WASM_PATH}`,
                           `-DBROTLI=${on_path("brotli")}`, `-DNODE=${process.execPath}`,
                           `-DPNMTOPNG=${on_path("pnmtopng")}`, "-DVERSION=test",
                           "-P", path.join(web, "gather.cmake")], { stdio: "ignore" });
    return b;
}

// The files of a build in the groups a deployer copies: the page, its
// worker, and the rest, each with its compressed copies.
function group(build, name) {
    const of = (file) => [file, `${file}.br`, `${file}.gz`];
    const named = { page: of("index.html"), worker: of("service_worker.js") };
    const all = fs.readdirSync(build.site);
    return named[name] ?? all.filter((file) => !named.page.includes(file) && !named.worker.includes(file));
}

// `groups` of `build` copied into the host's `folder`, as a host being
// deployed to.
function deploy(folder, build, groups = ["page", "worker", "rest"]) {
    fs.mkdirSync(folder, { recursive: true });
    for (const name of groups.flatMap((g) => group(build, g))) {
        const from = path.join(build.site, name);
        if (fs.existsSync(from)) {
            fs.rmSync(path.join(folder, name), { recursive: true, force: true });
            fs.cpSync(from, path.join(folder, name), { recursive: true });
        }
    }
}

// A host of folders, each a copy of the page, and /probe.html outside all
// of them, a page no worker serves, to look into the visitor's storage.
// `asked` notes each request the host had, and when; with `slow_page`,
// the host takes a second and a half to answer for a copy's page; a
// `worker_prelude` runs in each copy's worker before its own script, to
// stage a fault of the visitor's storage; `hold` may answer a request
// first, as for serve().
async function host_of(folders, { slow_page = false, worker_prelude = "", hold } = {}) {
    const root = temp_dir("boam-host", sites);
    for (const [folder, build] of Object.entries(folders)) {
        deploy(path.join(root, folder), build);
    }
    const asked = [];
    const server = await serve(root, {
        aids: false,
        slow: (pathname) => (slow_page && /\/(index\.html)?$/.test(pathname) ? 1500 : 0),
        hold(pathname, request, response) {
            asked.push({ pathname, at: Date.now() });
            if (hold?.(pathname, request, response)) {
                return true;
            }
            if (worker_prelude && pathname.endsWith("/service_worker.js")) {
                const worker = fs.readFileSync(path.join(root, pathname), "utf8");
                response.writeHead(200, { "Content-Type": "text/javascript", "Cache-Control": "no-cache" })
                    .end(`${worker_prelude}\n${worker}`);
                return true;
            }
            if (pathname !== "/probe.html") {
                return false;
            }
            response.writeHead(200, { "Content-Type": "text/html" }).end("<!doctype html><title>probe</title>");
            return true;
        },
    });
    const copy = (folder) => ({ ...server, url: `${server.url}${folder}/` });
    return { root, server, asked, copy };
}

// In a page: the files it loaded from its own folder.
function loaded_by_the_page() {
    const folder = new URL(".", location.href).href;
    return performance.getEntriesByType("resource").map((entry) => entry.name)
        .filter((url) => url.startsWith(folder)).map((url) => url.slice(folder.length));
}

// In a page: the SHA-256 of each of `urls` as the page gets them.
async function as_the_page_gets_them(urls) {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const sums = {};
    for (const url of urls) {
        sums[url] = hex(await crypto.subtle.digest("SHA-256", await (await fetch(url)).arrayBuffer()));
    }
    return sums;
}

// Which build `page` runs, every file of it by its bytes, and every file it
// loaded one of that build's; a page of none, or of files of two builds,
// fails. With `network`, for a page that no worker serves, only the files
// it loaded: the others (the licenses, the downloads) are the host's at
// that moment, and the page does not load them.
async function build_of_the_page(page, { network = false } = {}) {
    const mark = await page.evaluate(() => document.querySelector('meta[name="boam-build"]').content);
    const build = builds.find((b) => b.id === mark);
    assert.ok(build, `the page's mark ${mark} is of no build`);
    const loaded = await page.evaluate(loaded_by_the_page);
    const of_a_build = (url) => builds.some((b) => b.files.some((f) => f.url === url));
    const foreign = loaded.filter((url) => of_a_build(url) && !build.files.some((f) => f.url === url));
    assert.deepEqual(foreign, [], `files the page of build ${name_of(build)} loaded of another build`);
    const checked = build.files.filter((f) => f.sha256 && (!network || loaded.includes(f.url)));
    assert.ok(checked.length > 0, "no file of the page to check");
    const sums = await page.evaluate(as_the_page_gets_them, checked.map((f) => f.url));
    const other = checked.filter((f) => sums[f.url] !== f.sha256).map((f) => f.url);
    assert.deepEqual(other, [], `files not of the page's build ${name_of(build)}`);
    return build;
}

// In a page, or the probe page for the copy at `scope`: what the copy's
// worker keeps, { current, next }, the ids of the build it serves and of
// the one that waits to take over, once it is done with any build it is
// taking; null where no worker of the copy is active yet.
async function worker_settled(scope) {
    const registration = scope ? await navigator.serviceWorker.getRegistration(scope)
        : { active: navigator.serviceWorker.controller };
    const worker = registration?.active;
    if (!worker || (scope && (registration.scope !== scope || registration.installing ||
                              worker.state !== "activated"))) {
        return null;
    }
    const channel = new MessageChannel();
    const answered = new Promise((resolve) => (channel.port1.onmessage = (event) => resolve(event.data)));
    worker.postMessage("settle", [channel.port2]);
    return answered;
}

// `promise`, or a failure once the guard has passed.
function within_the_guard(what, promise) {
    let timer;
    const guard = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`gave up waiting for ${what}`)), guard_ms);
    });
    return Promise.race([promise, guard]).finally(() => clearTimeout(timer));
}

// A visit to `copy`: which build it ran, whole, as the page gets its files
// once the worker is done (on a first visit the browser's cache may hold a
// file the host gave damaged, which the page, carrying the machine, does
// not load, and which the worker's request replaces). The visit ends once
// the copy's worker has asked the host for a newer build and taken what it
// found, or on a first visit once the page has asked for the worker, unless
// it is `short`: it ends as soon as DOS runs.
async function visit(t, copy, { short = false } = {}) {
    const page = await open_the_page(t, browser, copy);
    try {
        if (short) {
            return null;
        }
        await within_the_guard("the worker to ask the host for a newer build",
                               page.evaluate(() => window.boamKept).then(() => page.evaluate(worker_settled)));
        return name_of(await build_of_the_page(page));
    } finally {
        await page.close();
    }
}

// In the probe page: the caches of the copy at `scope`, each with the
// SHA-256 of its files by their paths and the page's mark.
async function caches_of(scope) {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const found = {};
    for (const name of (await caches.keys()).filter((n) => n.startsWith(`boam ${scope} `))) {
        const cache = await caches.open(name);
        const files = {};
        for (const request of await cache.keys()) {
            const body = await (await cache.match(request)).arrayBuffer();
            const mark = /<meta name="boam-build" content="([^"]*)">/.exec(new TextDecoder().decode(body));
            files[request.url.slice(scope.length)] = { sha256: hex(await crypto.subtle.digest("SHA-256", body)),
                                                      mark: mark?.[1] };
        }
        found[name] = files;
    }
    return found;
}

// Looks into the visitor's storage for `copy` from the probe page, once its
// worker has settled.
async function probe(host, copy, look) {
    const page = await browser.open(`${host.server.url}probe.html`);
    try {
        await until(`the worker of ${copy.url} to settle`, () => page.evaluate(worker_settled, copy.url));
        return await page.evaluate(look, copy.url);
    } finally {
        await page.close();
    }
}

// What the visitor's storage holds for `copy`: the one build it must hold,
// whole. Files of two builds in a cache, a cache of a build refused or
// replaced, fail.
async function storage_holds(host, copy) {
    const found = await probe(host, copy, caches_of);
    const held = Object.entries(found).map(([name, files]) => {
        const build = builds.find((b) => name === `boam ${copy.url} ${b.id}`);
        assert.ok(build, `a cache of no build: ${name}`);
        const want = Object.fromEntries(build.files.map((f) => [f.url, f.mark ?? f.sha256]));
        const got = Object.fromEntries(Object.entries(files).map(([url, f]) =>
            [url, f.mark && want[url] === f.mark ? f.mark : f.sha256]));
        assert.deepEqual(got, want, `the cache of build ${name_of(build)}, file by file`);
        return name_of(build);
    });
    assert.equal(held.length, 1, `the caches of ${copy.url}: ${held.join(", ")}`);
    return held[0];
}

// The first visit to a copy of build A, and the build kept whole.
async function first_visit(t, host, copy) {
    assert.equal(await visit(t, copy), "A", "the first visit");
    assert.equal(await storage_holds(host, copy), "A", "the storage after the first visit");
}

// Visits until one runs build B, a few at most; each visit and what the
// storage holds after it, as "A/A".
async function until_b(t, host, copy, { short = false } = {}) {
    const seen = [];
    for (let visits = 0; visits < 4 && !seen.at(-1)?.startsWith("B"); ++visits) {
        const ran = await visit(t, copy, { short: short && visits === 0 });
        seen.push(`${ran ?? "-"}/${await storage_holds(host, copy)}`);
    }
    return seen;
}

test(`${engine}: after one visit the page runs at every address of it with the host gone and no HTTP cache`,
     async (t) => {
         const host = await host_of({ boam: builds[0] });
         const copy = host.copy("boam");
         try {
             await first_visit(t, host, copy);
             // The second visit: the worker serves it, and the host is asked
             // for none of the machine's files.
             const start = Date.now();
             const second = await open_the_page(t, browser, copy);
             const worker = await second.evaluate(() => navigator.serviceWorker.controller?.scriptURL);
             await second.close();
             assert.equal(worker, `${copy.url}service_worker.js`, "the worker that serves the second visit");
             const machine_files = host.asked.filter((a) => a.at >= start).map((a) => a.pathname)
                 .filter((p) => p.startsWith("/boam/machine.") || p.startsWith("/boam/BOAM."));
             assert.deepEqual(machine_files, [], "the second visit asked the host for the machine's files");
             host.server.close();
             // Only the worker may answer: the browser's HTTP cache is not used.
             const options = { before_load: (page) => page.setCacheEnabled(false) };
             for (const address of ["", "index.html", "?utm_source=link", "#screen-text"]) {
                 const page = await open_the_page(t, browser, { ...copy, url: copy.url + address }, options);
                 try {
                     assert.equal(name_of(await build_of_the_page(page)), "A", address);
                     if (address === "") {
                         await forty_and_three(page);
                     }
                 } finally {
                     await page.close();
                 }
             }
         } finally {
             host.server.close();
         }
     });

// The 40-and-3 dialogue on the text view, which the page keeps of the screen.
async function forty_and_three(page) {
    await page.click("#dos");
    await answer(page, ["40\n", "3\n"]);
    const text = () => page.evaluate(() => document.getElementById("screen-text").textContent);
    const shown = await until("the report", async () => {
        const now = await text();
        return now.includes("The end of the boam and duv demonstration") ? now : null;
    });
    assert.ok(shown.includes(sum_line(42).trim()), shown);
    assert.equal(shown.split("\n").filter((row) => row.trim() === told_slogan).length, 3, shown);
}

// The orders in which a host's files may change, a step at a time; a visit
// after each step, and the storage looked into after each visit.
const deployments = [
    { name: "the page first", steps: [["page"], ["worker", "rest"]] },
    { name: "the page last", steps: [["worker", "rest"], ["page"]] },
    { name: "the worker first", steps: [["worker"], ["page", "rest"]] },
    { name: "the modules first", steps: [["rest"], ["page", "worker"]] },
    { name: "the page and its worker, then the rest", steps: [["page", "worker"], ["rest"]] },
];

test(`${engine}: a build is all or nothing, in any order of deployment, and storage holds one`,
     { skip: chromium_only }, async (t) => {
         for (const deployment of deployments) {
             const host = await host_of({ boam: builds[0] });
             const copy = host.copy("boam");
             try {
                 await first_visit(t, host, copy);
                 const seen = [];
                 for (const step of deployment.steps.slice(0, -1)) {
                     deploy(path.join(host.root, "boam"), builds[1], step);
                     seen.push(`${await visit(t, copy)}/${await storage_holds(host, copy)}`);
                 }
                 deploy(path.join(host.root, "boam"), builds[1], deployment.steps.at(-1));
                 seen.push(...await until_b(t, host, copy));
                 t.diagnostic(`${deployment.name}: ${seen.join(", ")}`);
                 assert.equal(seen.at(-1), "B/B", `${deployment.name}: B never taken whole: ${seen.join(", ")}`);
             } finally {
                 host.server.close();
             }
         }
     });

test(`${engine}: an open page keeps its build, and the new one comes once it closes`,
     { skip: chromium_only }, async (t) => {
         const host = await host_of({ boam: builds[0] });
         const copy = host.copy("boam");
         try {
             await first_visit(t, host, copy);
             const open = await open_the_page(t, browser, copy);
             try {
                 await open.evaluate(() => {
                     window.boamController = navigator.serviceWorker.controller;
                     window.boamControllerChanges = 0;
                     navigator.serviceWorker.addEventListener("controllerchange", () => ++window.boamControllerChanges);
                 });
                 deploy(path.join(host.root, "boam"), builds[1]);
                 // Another visit finds B, which the worker takes; while the
                 // open page is there, B waits, and a visit still runs A.
                 assert.equal(await visit(t, copy), "A", "the visit that found B");
                 const kept = await probe(host, copy, worker_settled);
                 assert.deepEqual(kept, { current: builds[0].id, next: builds[1].id }, "B taken, waiting");
                 assert.equal(await visit(t, copy), "A", "a visit while a page of A is open");
                 assert.equal(name_of(await build_of_the_page(open)), "A", "the open page, once B was taken");
                 assert.deepEqual(await open.evaluate(() => [window.boamControllerChanges,
                                                             window.boamController === navigator.serviceWorker.controller]),
                                  [0, true], "the open page's worker changed");
             } finally {
                 await open.close();
             }
             assert.deepEqual(await until_b(t, host, copy), ["B/B"]);
         } finally {
             host.server.close();
         }
     });

test(`${engine}: two copies on one host keep apart, online and off`, { skip: chromium_only }, async (t) => {
    const host = await host_of({ a: builds[0], b: builds[0] });
    const [a, b] = [host.copy("a"), host.copy("b")];
    try {
        await first_visit(t, host, a);
        await first_visit(t, host, b);
        deploy(path.join(host.root, "b"), builds[1]);
        assert.equal((await until_b(t, host, b)).at(-1), "B/B");
        assert.equal(await storage_holds(host, a), "A", "the copy at /a/, after /b/ was updated");
        host.server.close();
        assert.deepEqual([await visit(t, a), await visit(t, b)], ["A", "B"], "the two copies offline");
    } finally {
        host.server.close();
    }
});

// In a page: once the worker of its visit has kept the build.
const kept = () => navigator.serviceWorker.ready.then((registration) => registration.active?.state === "activated");

// A visit of a few seconds right after a first one, in which the visitor
// ran the program once: its worker asks the host for a newer build while it
// is open, and the visit after it runs B. And a short one, which ends as
// soon as DOS runs, right after a short first one, with the host slow to
// answer for the page, as over a slow network: the visit after it runs B.
test(`${engine}: a visit of a few seconds finds a new build for the next, after a short first one too`,
     { skip: chromium_only }, async (t) => {
         const host = await host_of({ boam: builds[0] });
         const copy = host.copy("boam");
         try {
             // The first visit: the dialogue once, the build kept; the next
             // comes right after it, with no probe page between them.
             const first = await open_the_page(t, browser, copy);
             await forty_and_three(first);
             await until("the worker to keep the build", () => first.evaluate(kept));
             await first.close();
             deploy(path.join(host.root, "boam"), builds[1]);
             const start = Date.now();
             assert.equal(await visit(t, copy), "A", "the visit that finds B");
             const asked = host.asked.filter((a) => a.at >= start && a.pathname === "/boam/index.html")
                 .map((a) => `${a.at - start} ms`);
             t.diagnostic(`the worker asked for ${asked.join(", ")} after the visit began, ${Date.now() - start} ms long`);
             assert.ok(asked.length > 0, "the visit never asked the host for a newer build");
             assert.equal(await storage_holds(host, copy), "B");
             assert.equal(await visit(t, copy), "B", "the visit after it");
         } finally {
             host.server.close();
         }
         const slow = await host_of({ boam: builds[0] }, { slow_page: true });
         const slow_copy = slow.copy("boam");
         try {
             await visit(t, slow_copy, { short: true });
             deploy(path.join(slow.root, "boam"), builds[1]);
             assert.deepEqual(await until_b(t, slow, slow_copy, { short: true }), ["-/B", "B/B"],
                              "short visits to a slow host: the first took B, the next ran it");
         } finally {
             slow.server.close();
         }
     });

test(`${engine}: installed, the app is the page's folder, and nothing keeps it from being installed`,
     { skip: engine !== "chromium" && "only Chromium reports what keeps a page from being installed" },
     async (t) => {
         const host = await host_of({ boam: builds[0] });
         const copy = host.copy("boam");
         try {
             const page = await open_the_page(t, browser, copy);
             const session = await page.puppeteer.createCDPSession();
             const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
             const manifest = await session.send("Page.getAppManifest");
             const { appId, recommendedId } = await session.send("Page.getAppId");
             await page.close();
             assert.deepEqual(installabilityErrors, [], "installability errors");
             assert.deepEqual(manifest.errors, [], "errors in the manifest");
             const named = builds[0].files.find((f) => /^manifest\.[0-9a-f]{16}\.webmanifest$/.test(f.url));
             assert.equal(manifest.url, `${copy.url}${named.url}`);
             // The app's start and scope, as the browser takes them.
             assert.equal(manifest.parsed?.scope, copy.url, "the app's scope");
             assert.equal(appId ?? recommendedId, copy.url, "the app's start, which names it");
             const icons = JSON.parse(manifest.data).icons.map((icon) => icon.sizes);
             assert.deepEqual(icons, ["192x192", "512x512"]);
         } finally {
             host.server.close();
         }
     });

// A visit of about `ms` from its start, with no wait for the worker or any
// registration: which build it ran, whole, and "(network)" where no worker
// of its copy served it.
async function visit_of(t, copy, ms) {
    const start = Date.now();
    const page = await open_the_page(t, browser, copy);
    try {
        const build = name_of(await build_of_the_page(page));
        const own = await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL);
        await pause(Math.max(0, ms - (Date.now() - start)));
        return own === `${copy.url}service_worker.js` ? build : `${build} (network)`;
    } finally {
        await page.close();
    }
}

// As a returning visitor with short visits meets a deployment: two visits
// of 3 and 2 s, one right after the other, B deployed, then visits of 2 s,
// back to back. Chromium held the registration that brought a new build for
// minutes, so that none of these visits ran it.
test(`${engine}: short visits back to back take a new build by the second visit after its deployment`,
     async (t) => {
         const host = await host_of({ boam: builds[0] });
         const copy = host.copy("boam");
         try {
             const before = [await visit_of(t, copy, 3000), await visit_of(t, copy, 2000)];
             deploy(path.join(host.root, "boam"), builds[1]);
             const after = [];
             for (let visits = 0; visits < 3; ++visits) {
                 after.push(await visit_of(t, copy, 2000));
             }
             t.diagnostic(`before the deployment: ${before.join(", ")}; after it: ${after.join(", ")}`);
             assert.equal(before[0].at(0), "A", "the first visit");
             assert.equal(before[1], "A", "the second visit, served by the worker");
             assert.deepEqual(after.slice(1), ["B", "B"], `the visits after the deployment: ${after.join(", ")}`);
             host.server.close();
             assert.equal(await visit_of(t, copy, 0), "B", "a visit with the host gone");
         } finally {
             host.server.close();
         }
     });

// The files of `old` that `now` does not have, removed from the host's
// `folder`, as a deployer does once no visitor needs them.
function remove_old(folder, old, now) {
    for (const name of fs.readdirSync(old.site, { recursive: true })) {
        const file = path.join(folder, name);
        if (!fs.existsSync(path.join(now.site, name)) && fs.existsSync(file) && fs.statSync(file).isFile()) {
            fs.rmSync(file);
        }
    }
}

// A first visit, from an address of the host the browser never saw, and a
// hard reload (Ctrl+Shift+R, past the worker and the HTTP cache) of a page
// the worker served: the build each ran, whole. Firefox's WebDriver BiDi
// cannot reload past the cache yet; there, the first visit alone.
async function first_visit_and_hard_reload(t, host, folder) {
    const fresh = await serve(host.root, { aids: false });
    let first;
    try {
        const page = await open_the_page(t, browser, { ...fresh, url: `${fresh.url}${folder}/` });
        try {
            first = name_of(await build_of_the_page(page, { network: true }));
        } finally {
            await page.close();
        }
    } finally {
        fresh.close();
    }
    if (engine !== "chromium") {
        return [first, first];
    }
    const page = await open_the_page(t, browser, host.copy(folder));
    try {
        await page.puppeteer.reload({ ignoreCache: true });
        await program_running(page);
        const worker = await page.evaluate(() => navigator.serviceWorker.controller);
        assert.equal(worker, null, "the hard reload went past the worker");
        return [first, name_of(await build_of_the_page(page, { network: true }))];
    } finally {
        await page.close();
    }
}

// The steps of a deployment as docs/deploying.md has it: every file of the
// new build but its page (the worker and the rest, in either order), then
// the page, then the old build's files gone.
const documented_steps = [
    { name: "B's worker", groups: ["worker"], runs: "A" },
    { name: "B's files but its page", groups: ["rest"], runs: "A" },
    { name: "B's page", groups: ["page"], runs: "B" },
    { name: "A's files removed", runs: "B" },
];

test(`${engine}: a first visit and a hard reload run one build whole at each step of a deployment`,
     async (t) => {
         const host = await host_of({ boam: builds[0] });
         const folder = path.join(host.root, "boam");
         try {
             await first_visit(t, host, host.copy("boam"));
             for (const step of documented_steps) {
                 if (step.groups) {
                     deploy(folder, builds[1], step.groups);
                 } else {
                     remove_old(folder, builds[0], builds[1]);
                 }
                 assert.deepEqual(await first_visit_and_hard_reload(t, host, "boam"), [step.runs, step.runs],
                                  `after ${step.name}: a first visit, a hard reload`);
             }
         } finally {
             host.server.close();
         }
     });

test(`${engine}: a copy in another copy's folder keeps a worker of its own, and both run offline`,
     async (t) => {
         const host = await host_of({ a: builds[0], "a/b": builds[0] });
         const [a, b] = [host.copy("a"), host.copy("a/b")];
         try {
             await first_visit(t, host, a);
             await first_visit(t, host, b);
             host.server.close();
             for (const copy of [a, b]) {
                 const page = await open_the_page(t, browser, copy);
                 try {
                     const worker = await page.evaluate(() => navigator.serviceWorker.controller?.scriptURL);
                     assert.equal(worker, `${copy.url}service_worker.js`, `the worker of ${copy.url}`);
                     assert.equal(name_of(await build_of_the_page(page)), "A", `${copy.url} offline`);
                 } finally {
                     await page.close();
                 }
             }
         } finally {
             host.server.close();
         }
     });

// A part of the page that the host cannot give as it should, on a first
// visit: the build put the page's script and style into the page, and the
// page's policy refuses them when they are not as built; what the page
// then says of them.
const page_faults = [
    { name: "the page's script changed on its way", part: '<script type="module" id="page-script">', said: "own script" },
    { name: "the page's style changed on its way", part: '<style id="page-style">', said: "own style" },
    { name: "the page's first module changed on its way", part: '<script type="module" async id="dos-first">',
      said: "own script" },
];

// In a page: what the screen says of a failure, once it says it with Try
// again and nothing of loading beside it; else null.
const failure_said = () => {
    const failure = document.getElementById("failure");
    return !failure.hidden && !document.getElementById("retry").hidden &&
           document.getElementById("loading-text").hidden && failure.textContent;
};

test(`${engine}: a part of the page that cannot run is said in words, and Try again runs the page`,
     async (t) => {
         for (const c of page_faults) {
             let failing = true;
             // As a host that changes what it serves (a minifier, an
             // injected line) would: one character more in the part.
             const page_html = fs.readFileSync(path.join(builds[0].site, "index.html"), "utf8");
             assert.ok(page_html.includes(c.part), c.name);
             const host = await host_of({ boam: builds[0] }, {
                 hold(pathname, request, response) {
                     if (!failing || !/^\/boam\/(index\.html)?$/.test(pathname)) {
                         return false;
                     }
                     response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-cache" })
                         .end(page_html.replace(c.part, `${c.part} `));
                     return true;
                 },
             });
             const page = await browser.open(host.copy("boam").url);
             try {
                 const said = await until(`${c.name}: the failure to be said`, () => page.evaluate(failure_said));
                 assert.equal(said, `DOS could not be started: the page's ${c.said}, changed on its way, could not ` +
                                    "be loaded. Check the connection, then try again.", c.name);
                 failing = false;
                 // Said, the button may not have its box yet on a busy machine.
                 await until(`${c.name}: Try again to have its box`, () => page.evaluate(() => {
                     const box = document.getElementById("retry").getBoundingClientRect();
                     return box.width > 0 && box.height > 0;
                 }));
                 await page.click("#retry");
                 // Try again loads the page afresh: a look taken while it
                 // reloads finds no page to look into, and looks again.
                 await until(`${c.name}: BOAM.COM to run after Try again`, () => page.evaluate(() =>
                     ["running", "waiting"].includes(window.boamMachine?.state())).catch(() => false));
                 assert.equal(await page.evaluate(() => document.getElementById("dos-status").hidden), true, c.name);
             } finally {
                 await page.close();
                 host.server.close();
             }
         }
     });

// Staged in a copy's worker, before its own script: every cache of the
// build `id` that it opens has puts that `go` wrong: "fail" throws, as a
// full disk does, from the third put on; "slow" takes five seconds over the
// first.
function staged_puts(id, go) {
    const open = caches.open.bind(caches);
    caches.open = async (name) => {
        const cache = await open(name);
        if (name.endsWith(id)) {
            const put = cache.put.bind(cache);
            let puts = 0;
            cache.put = async (...args) => {
                ++puts;
                if (go === "fail" && puts > 2) {
                    throw new DOMException("staged: no room left", "QuotaExceededError");
                }
                if (go === "slow" && puts === 1) {
                    await new Promise((resolve) => setTimeout(resolve, 5000));
                }
                return put(...args);
            };
        }
        return cache;
    };
}
const staged = (build, go) => `(${staged_puts})(${JSON.stringify(build.id)}, ${JSON.stringify(go)});`;

test(`${engine}: storage that fails part way through taking a build leaves nothing of it`,
     { skip: chromium_only }, async (t) => {
         const host = await host_of({ boam: builds[0] }, { worker_prelude: staged(builds[1], "fail") });
         const copy = host.copy("boam");
         try {
             await first_visit(t, host, copy);
             deploy(path.join(host.root, "boam"), builds[1]);
             assert.equal(await visit(t, copy), "A", "the visit that found B");
             assert.equal(await storage_holds(host, copy), "A", "the storage after B could not be kept");
             assert.equal(await visit(t, copy), "A", "the visit after");
         } finally {
             host.server.close();
         }
     });

test(`${engine}: a build counts as kept only once every file of it is`, { skip: chromium_only }, async (t) => {
    const host = await host_of({ boam: builds[0] }, { worker_prelude: staged(builds[1], "slow") });
    const copy = host.copy("boam");
    try {
        await first_visit(t, host, copy);
        deploy(path.join(host.root, "boam"), builds[1]);
        assert.equal(await visit(t, copy), "A", "the visit that found B");
        assert.equal(await storage_holds(host, copy), "B", "the storage once B was taken");
        assert.equal(await visit(t, copy), "B", "the visit after");
    } finally {
        host.server.close();
    }
});

test(`${engine}: a cache cleared under an open page leaves it its build's files, from the host`,
     { skip: chromium_only }, async (t) => {
         const host = await host_of({ boam: builds[0] });
         const copy = host.copy("boam");
         try {
             await first_visit(t, host, copy);
             const page = await open_the_page(t, browser, copy);
             try {
                 // As the visitor clears the site's data with the page open.
                 await page.evaluate(async () => {
                     for (const name of await caches.keys()) {
                         await caches.delete(name);
                     }
                 });
                 assert.equal(name_of(await build_of_the_page(page)), "A", "the open page, its cache gone");
             } finally {
                 await page.close();
             }
             assert.equal(await visit(t, copy), "A", "the visit after");
             assert.equal(await storage_holds(host, copy), "A", "the storage, kept anew");
         } finally {
             host.server.close();
         }
     });

// In a page: what it says of working offline, once its worker has kept the
// build or refused it; null where it says nothing.
const said_of_offline = () => window.boamKept.then(() => {
    const note = document.getElementById("offline-note");
    return note.hidden ? null : note.textContent;
});

// The host's copy of `name`, in a copy's folder, cut to its first half.
function half_of(host, name) {
    const whole = fs.readFileSync(path.join(host.root, "boam", name));
    return whole.subarray(0, whole.length >> 1);
}
const manifest_of = (build) => build.files.find((f) => /^manifest\./.test(f.url)).url;

// What a first visit says of working offline, by what the host gives.
const offline_notes = [
    { name: "every file as built", says: null },
    { name: "no service_worker.js", missing: () => "service_worker.js",
      says: "This page will not work offline: its service worker, service_worker.js, could not be loaded from the host." },
    { name: "the manifest cut short", damaged: () => manifest_of(builds[0]),
      says: "This page will not work offline: the host did not give every file of it as this page names them." },
];

test(`${engine}: a first visit says when the page will not work offline, and only then`, async (t) => {
    for (const c of offline_notes) {
        let host;
        host = await host_of({ boam: builds[0] }, {
            hold(pathname, request, response) {
                if (c.missing && pathname === `/boam/${c.missing()}`) {
                    response.writeHead(404).end();
                    return true;
                }
                if (c.damaged && pathname === `/boam/${c.damaged()}`) {
                    response.writeHead(200, { "Content-Type": "application/manifest+json", "Cache-Control": "no-cache" })
                        .end(half_of(host, c.damaged()));
                    return true;
                }
                return false;
            },
        });
        try {
            const page = await open_the_page(t, browser, host.copy("boam"));
            try {
                assert.equal(await page.evaluate(said_of_offline), c.says, c.name);
            } finally {
                await page.close();
            }
        } finally {
            host.server.close();
        }
    }
});

// In the probe page: the files of the copy at `scope`'s caches that are not
// as any build wrote them, by cache and path.
async function not_as_built(scope, files) {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const found = [];
    for (const name of (await caches.keys()).filter((n) => n.startsWith(`boam ${scope} `))) {
        const cache = await caches.open(name);
        for (const request of await cache.keys()) {
            const url = request.url.slice(scope.length);
            const sum = hex(await crypto.subtle.digest("SHA-256", await (await cache.match(request)).arrayBuffer()));
            if (url in files && files[url] !== sum) {
                found.push(`${name}: ${url}`);
            }
        }
    }
    return found;
}

// A first visit while the host's machine.wasm is being copied: the page
// runs the copy it carries, and the worker, asking the host for the file,
// gets half of it. It keeps nothing of the build, rather than a machine
// that fails at every later visit, online or off; the next visit, the file
// whole, keeps the build, which then runs with the host gone.
test(`${engine}: a file the host gives half-copied is never kept`, async (t) => {
    const machine = builds[0].files.find((f) => /^machine\./.test(f.url));
    let asked = 0;
    let half_copied = true;
    let host;
    host = await host_of({ boam: builds[0] }, {
        hold(pathname, request, response) {
            if (pathname !== `/boam/${machine.url}` || !half_copied) {
                return false;
            }
            ++asked;
            response.writeHead(200, { "Content-Type": "application/wasm", "Cache-Control": "max-age=31536000, immutable" })
                .end(half_of(host, machine.url));
            return true;
        },
    });
    const copy = host.copy("boam");
    const sums = Object.fromEntries(builds[0].files.filter((f) => f.sha256).map((f) => [f.url, f.sha256]));
    try {
        const page = await open_the_page(t, browser, copy);
        try {
            await page.evaluate(() => window.boamKept);
            assert.ok(asked > 0, "the worker asked the host for the machine");
        } finally {
            await page.close();
        }
        const look = await browser.open(`${host.server.url}probe.html`);
        try {
            assert.deepEqual(await look.evaluate(not_as_built, copy.url, sums), [], "files kept not as built");
        } finally {
            await look.close();
        }
        half_copied = false;
        await first_visit(t, host, copy);
        host.server.close();
        assert.equal(await visit(t, copy), "A", "a visit with the host gone");
    } finally {
        host.server.close();
    }
});

// A visitor whose worker keeps build A meets build B on a host that changes
// B's page on its way (a minifier, an injected line in its module), which
// B's policy would refuse: the worker keeps A, and takes B at the first
// visit once the host gives B's page as built.
test(`${engine}: a page that its policy would refuse is never kept`, { skip: chromium_only }, async (t) => {
    let changing = true;
    const part = '<script type="module" id="page-script">';
    let host;
    host = await host_of({ boam: builds[0] }, {
        hold(pathname, request, response) {
            if (!changing || !/^\/boam\/(index\.html)?$/.test(pathname)) {
                return false;
            }
            const page = fs.readFileSync(path.join(host.root, "boam", "index.html"), "utf8");
            response.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-cache" })
                .end(page.replace(part, `${part} `));
            return true;
        },
    });
    const copy = host.copy("boam");
    try {
        changing = false;
        await first_visit(t, host, copy);
        changing = true;
        deploy(path.join(host.root, "boam"), builds[1]);
        assert.equal(await visit(t, copy), "A", "the visit that found B, changed");
        assert.equal(await storage_holds(host, copy), "A", "the storage after it");
        assert.equal(await visit(t, copy), "A", "the visit after");
        changing = false;
        assert.equal((await until_b(t, host, copy)).at(-1), "B/B", "once the host gives B as built");
    } finally {
        host.server.close();
    }
});

// In the probe page: the copy at `scope`'s kept `url` cut to its first half,
// in every cache of the copy, as a disk that lost part of it, and the copies
// its kept page carries damaged too, so that the page loads the kept file.
async function cut_in_storage(scope, url) {
    for (const name of (await caches.keys()).filter((n) => n.startsWith(`boam ${scope} `))) {
        const cache = await caches.open(name);
        const page = await (await cache.match(`${scope}index.html`)).text();
        await cache.put(`${scope}index.html`, new Response(page.replace(/("bytes": ")(.)/g, (_, before, digit) =>
            before + (digit === "A" ? "B" : "A")), { headers: { "Content-Type": "text/html; charset=utf-8" } }));
        const whole = await (await cache.match(scope + url)).arrayBuffer();
        await cache.put(scope + url, new Response(whole.slice(0, whole.byteLength >> 1),
                                                  { headers: { "Content-Type": "application/wasm" } }));
    }
}

// A visitor's kept machine.wasm damaged in storage. With the host there, the
// next visit finds it damaged and has it from the host past the worker,
// which mends its copy with it, so that the visit after runs with the host
// gone; with the host gone, the visit says which file, with Try again.
const damaged_in_storage = [{ host: "there" }, { host: "gone" }];

test(`${engine}: a kept file found damaged is mended from the host, or named`, { skip: chromium_only }, async (t) => {
    for (const c of damaged_in_storage) {
        const host = await host_of({ boam: builds[0] });
        const copy = host.copy("boam");
        const machine = builds[0].files.find((f) => /^machine\./.test(f.url));
        try {
            await first_visit(t, host, copy);
            const look = await browser.open(`${host.server.url}probe.html`);
            try {
                await look.evaluate(cut_in_storage, copy.url, machine.url);
            } finally {
                await look.close();
            }
            if (c.host === "gone") {
                host.server.close();
                const page = await browser.open(copy.url);
                try {
                    const said = await until("the failure to be said", () => page.evaluate(failure_said));
                    assert.match(said, new RegExp(`^DOS could not be started: ${machine.url.replace(/\./g, "\\.")} could ` +
                                                  "not be loaded \\(.*\\)\\. Check the connection, then try again\\.$"), said);
                } finally {
                    await page.close();
                }
                continue;
            }
            assert.equal(await visit(t, copy), "A", "the visit that found the damage");
            assert.equal(await storage_holds(host, copy), "A", "the storage after it");
            host.server.close();
            assert.equal(await visit(t, copy), "A", "a visit with the host gone");
        } finally {
            host.server.close();
        }
    }
});
