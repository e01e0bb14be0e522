// Serves build/web as a common static host does: each file with its type,
// Last-Modified and Cache-Control: max-age=600, and the precompressed .gz
// beside it, with Content-Encoding: gzip, to a browser that takes gzip.
//
//   node tools/serve_web.mjs [folder] [port]     (build/web, 8000)
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
                ".wasm": "application/wasm", ".json": "application/json", ".png": "image/png" };

// The request handler. `missing(url)` hears of each request that found no
// file; `refuse(path)` answers 404 to what it names, as for a file gone from
// the host; `rewrite_page(body)` may change an HTML page before it is sent.
export function static_files(root, { missing = () => {}, refuse = () => false, rewrite_page } = {}) {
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
                          "Cache-Control": "max-age=600", "Vary": "Accept-Encoding" };
        const rewritten = rewrite_page && name.endsWith(".html");
        let file = name;
        if (/\bgzip\b/.test(request.headers["accept-encoding"] ?? "") && fs.existsSync(`${name}.gz`) &&
            !rewritten) {
            file = `${name}.gz`;
            headers["Content-Encoding"] = "gzip";
        }
        const modified = fs.statSync(file).mtime;
        headers["Last-Modified"] = modified.toUTCString();
        const since = Date.parse(request.headers["if-modified-since"] ?? "");
        if (since >= Math.floor(modified.getTime() / 1000) * 1000) {
            response.writeHead(304, headers).end();
            return;
        }
        let body = fs.readFileSync(file);
        if (rewritten) {
            body = rewrite_page(body);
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
