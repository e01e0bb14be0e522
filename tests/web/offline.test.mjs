// SPDX-License-Identifier: MIT
// The page as an app, in one browser engine (BROWSER_ENGINE: chromium or
// firefox), served from a sub-folder of its host: after one visit its
// service worker serves it, a second visit asks the network for none of the
// engine's files, and with the host gone the 40-and-3 dialogue runs all the
// same. In Chromium also: the browser finds nothing against installing the
// page, and a rebuilt site is taken up whole, never a page of two builds.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { launch } from "./browsers.mjs";
import { env, on_path, remove_dir, serve, temp_dir, until } from "./harness.mjs";
import { answer, open_the_page, sum_line, told_slogan } from "./page_session.mjs";

const engine = env.BROWSER_ENGINE ?? "chromium";
let browser;

before(async () => {
    browser = await launch(engine);
});

after(async () => {
    await browser?.close();
});

// Once the page's service worker has kept the build, to serve the visits
// after this one.
const kept = () => navigator.serviceWorker.ready.then((registration) => registration.active?.state === "activated");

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

// The page in a sub-folder of its host, as deployed at /boam/.
test(`${engine}: after one visit the page comes back with no request for the engine, and runs offline`, async (t) => {
    const host = temp_dir("boam-host");
    fs.symlinkSync(env.WEB_ROOT, path.join(host, "boam"));
    const asked = [];
    const server = await serve(host, { hold: (pathname) => (asked.push(pathname), false) });
    const page_url = { ...server, url: `${server.url}boam/` };
    try {
        const first = await open_the_page(t, browser, page_url);
        await until("the service worker to keep the page", () => first.evaluate(kept));
        assert.equal(await first.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active.scriptURL)),
                     `${page_url.url}service_worker.js`);
        await first.close();

        asked.length = 0;
        const second = await open_the_page(t, browser, page_url);
        await second.close();
        const engine_files = asked.filter((p) => p.startsWith("/boam/engine/") || p === "/boam/BOAM.COM");
        assert.deepEqual(engine_files, [], "the second visit asked the network for the engine's files");
    } finally {
        server.close();
    }

    // The host gone: nothing answers at its address.
    try {
        const offline = await open_the_page(t, browser, page_url);
        try {
            await forty_and_three(offline);
        } finally {
            await offline.close();
        }
    } finally {
        remove_dir(host);
    }
});

test(`${engine}: a visit that finds a new build waits, and the visit after it gets the new build whole`,
     { skip: engine !== "chromium" && "the build's replacement is the same in every engine's worker; Chromium shows it" },
     async (t) => {
         const sites = temp_dir("boam-builds");
         try {
             await builds_taken_whole(t, sites);
         } finally {
             remove_dir(sites);
         }
     });

test(`${engine}: the browser finds nothing that keeps the page from being installed`,
     { skip: engine !== "chromium" && "only Chromium reports what keeps a page from being installed" },
     async (t) => {
         const server = await serve(env.WEB_ROOT);
         try {
             const page = await open_the_page(t, browser, server);
             await until("the service worker to keep the page", () => page.evaluate(kept));
             const session = await page.puppeteer.createCDPSession();
             const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
             const manifest = await session.send("Page.getAppManifest");
             await page.close();
             assert.deepEqual(installabilityErrors, [], "installability errors");
             assert.deepEqual(manifest.errors, [], "errors in the manifest");
             const icons = JSON.parse(manifest.data).icons.map((icon) => icon.sizes);
             assert.deepEqual(icons, ["192x192", "512x512"]);
         } finally {
             server.close();
         }
     });

// The page's build: its mark, and each file it keeps with its SHA-256, as
// the build wrote them into its service worker.
function build_of(site) {
    const worker = fs.readFileSync(path.join(site, "service_worker.js"), "utf8");
    return JSON.parse(/^const build = (\{.*\});$/m.exec(worker)[1]);
}

// In the page: its build's mark, and the SHA-256 of each of `urls` as the
// page gets it.
async function as_the_page_gets_them(urls) {
    const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");
    const sums = {};
    for (const url of urls) {
        sums[url] = hex(await crypto.subtle.digest("SHA-256", await (await fetch(url)).arrayBuffer()));
    }
    return { mark: document.querySelector('meta[name="boam-build"]').content, sums };
}

// Which of `builds` a visit's page is, every file of it; a page of none,
// files of two builds, fails.
async function visited_build(t, server, builds) {
    const page = await open_the_page(t, browser, server);
    try {
        const files = builds[0].files.filter((f) => f.sha256).map((f) => f.url);
        const got = await page.evaluate(as_the_page_gets_them, files);
        const build = builds.find((b) => b.id === got.mark);
        assert.ok(build, `the page's mark ${got.mark} is of no build`);
        const other = build.files.filter((f) => f.sha256 && got.sums[f.url] !== f.sha256).map((f) => f.url);
        assert.deepEqual(other, [], `files not of the page's build ${builds.indexOf(build) === 0 ? "A" : "B"}`);
        // The visit is over once the page has asked the host for a newer build.
        await page.evaluate(() => window.boamKept);
        return builds.indexOf(build) === 0 ? "A" : "B";
    } finally {
        await page.close();
    }
}

// Build A, then B: the same page with one module and the page's text changed,
// gathered as the build gathers it.
function rebuilt(sites) {
    const tree = path.join(sites, "tree");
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
    const b = path.join(sites, "b");
    execFileSync("cmake", [`-DSOURCE=${source}`, `-DTARGET=${b}`, `-DPROGRAM=${env.BOAM_COM_PATH}`,
                           `-DBROTLI=${on_path("brotli")}`, `-DNODE=${process.execPath}`,
                           `-DPNMTOPNG=${on_path("pnmtopng")}`, "-DVERSION=test",
                           "-P", path.join(web, "gather.cmake")], { stdio: "ignore" });
    return b;
}

// The site served from a folder whose files change between visits, as a host
// being deployed to.
function deploy(site, from, names) {
    for (const name of names ?? fs.readdirSync(from)) {
        fs.rmSync(path.join(site, name), { recursive: true, force: true });
        fs.cpSync(path.join(from, name), path.join(site, name), { recursive: true });
    }
}

async function builds_taken_whole(t, sites) {
    const a_site = env.WEB_ROOT;
    const b_site = rebuilt(sites);
    const builds = [build_of(a_site), build_of(b_site)];
    assert.notEqual(builds[0].id, builds[1].id);
    const site = path.join(sites, "site");
    fs.mkdirSync(site);
    deploy(site, a_site);
    const server = await serve(site);
    try {
        const first = await open_the_page(t, browser, server);
        await until("the service worker to keep the page", () => first.evaluate(kept));
        await first.close();

        // Half deployed: B's page and worker, A's modules and engine. The new
        // worker must refuse the mix, and A serves on, whole.
        deploy(site, b_site, ["index.html", "service_worker.js"].flatMap((name) =>
            [name, `${name}.br`, `${name}.gz`]));
        assert.equal(await visited_build(t, server, builds), "A", "the visit during a half deployment");
        assert.equal(await visited_build(t, server, builds), "A", "the visit after it");

        // Deployed whole: the visit that finds B is still A, whole; B comes
        // whole once no page of A is open, at the latest a few visits on.
        deploy(site, b_site);
        const seen = [];
        for (let visit = 0; visit < 5 && seen.at(-1) !== "B"; ++visit) {
            seen.push(await visited_build(t, server, builds));
        }
        t.diagnostic(`visits after B was deployed: ${seen.join(", ")}`);
        assert.equal(seen.at(-1), "B", `B never taken up: ${seen.join(", ")}`);
        assert.equal(seen[0], "A", "the visit that found B was B already, in the middle of its own visit");
    } finally {
        server.close();
    }
}
