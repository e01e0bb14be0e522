// SPDX-License-Identifier: MIT
// Serves build/web as a common static host does, with the Cache-Control of
// docs/deploying.md: each file with its type, Last-Modified and no-cache, a
// file named by its content (NAME.HASH.EXT) as immutable, the page with its own
// Content-Security-Policy as a header too, and in place of a file the
// precompressed one beside it that the browser takes: FILE.br (brotli) before
// FILE.gz (gzip), with Content-Encoding, as nginx's brotli_static and
// gzip_static do.
//
//   node tools/serve_web.mjs [folder] [port]     (build/web, 8000)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png",
                ".webmanifest": "application/manifest+json" };

// The encodings a host has precompressed, in the order it prefers them, and
// the ending of each file.
export const all_encodings = [{ name: "br", ending: ".br" }, { name: "gzip", ending: ".gz" }];

// A file named by its content (gather.cmake) never changes: a browser may keep
// it a year without asking again. The same pattern as docs/deploying.md's
// nginx lines.
export const named_by_content = (name) => /\.[0-9a-f]{16}\.[^/.]+$/.test(name);
const immutable = "max-age=31536000, immutable";

// The names in an Accept-Encoding header that the browser takes: a q of 0
// refuses one.
export function accepted_encodings(header = "") {
    const taken = new Set();
    for (const item of header.split(",")) {
        const [name, ...params] = item.trim().toLowerCase().split(";").map((part) => part.trim());
        const q = params.find((p) => p.startsWith("q="));
        if (name && !(q && Number(q.slice(2)) === 0)) {
            taken.add(name);
        }
    }
    return taken;
}

// The policy that a page declares in its <meta http-equiv>, or null.
export function declared_policy(page) {
    const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(page.toString("utf8"));
    return meta ? meta[1] : null;
}

// The request handler. `missing(url)` hears of each request that found no
// file; `refuse(path)` answers 404 to what it names, as for a file gone from
// the host; `rewrite_page(body)` may change an HTML page before it is sent;
// `encodings` are the precompressed files this host serves; `policy(page)`
// gives the Content-Security-Policy header sent with a page, if any;
// `cache_control` is the Cache-Control header of every file that is not
// named by its content.
export function static_files(root, { missing = () => {}, refuse = () => false, rewrite_page,
                                     encodings = all_encodings, policy = declared_policy,
                                     cache_control = "no-cache" } = {}) {
    return (request, response) => {
        const url = new URL(request.url, "http://host");
        let name = path.join(root, decodeURIComponent(url.pathname));
        if (name.endsWith(path.sep)) {
            name = path.join(name, "index.html");
        }
        if (!name.startsWith(path.resolve(root)) || refuse(url.pathname) || !fs.existsSync(name) ||
            !fs.statSync(name).isFile()) {
            missing(request.url);
            response.writeHead(404).end();
            return;
        }
        const headers = { "Content-Type": types[path.extname(name)] ?? "application/octet-stream",
                          "Cache-Control": named_by_content(name) ? immutable : cache_control,
                          "Vary": "Accept-Encoding" };
        const page = name.endsWith(".html");
        const rewritten = rewrite_page && page;
        let file = name;
        const taken = accepted_encodings(request.headers["accept-encoding"]);
        const encoding = rewritten ? undefined
            : encodings.find((e) => taken.has(e.name) && fs.existsSync(name + e.ending));
        if (encoding) {
            file = name + encoding.ending;
            headers["Content-Encoding"] = encoding.name;
        }
        const modified = fs.statSync(file).mtime;
        headers["Last-Modified"] = modified.toUTCString();
        let body = fs.readFileSync(file);
        if (rewritten) {
            body = rewrite_page(body);
        }
        const page_policy = page && policy(encoding ? fs.readFileSync(name) : body);
        if (page_policy) {
            headers["Content-Security-Policy"] = page_policy;
        }
        const since = Date.parse(request.headers["if-modified-since"] ?? "");
        if (since >= Math.floor(modified.getTime() / 1000) * 1000) {
            response.writeHead(304, headers).end();
            return;
        }
        response.writeHead(200, headers);
        response.end(request.method === "HEAD" ? undefined : body);
    };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const root = path.resolve(process.argv[2] ?? "build/web");
    const port = Number(process.argv[3] ?? 8000);
    http.createServer(static_files(root)).listen(port, "127.0.0.1", () => {
        console.log(`serving ${root} at http://127.0.0.1:${port}/ (Ctrl-C ends it)`);
    });
}
