// SPDX-License-Identifier: MIT
// Gives what the DOS machine needs, each checked against the SHA-256 the
// page names before it runs: the machine (machine.wasm, compiled) and the
// program. The page carries both (the build wrote them into it, with their
// sizes and sums), so that a first visit asks the host for the page alone:
// on a phone's network a second round trip took as long as the rest of the
// start. A copy in the page that fails its sum, the page changed on its
// way, is fetched as the file of its own name instead, both at once and side
// by side, and the figures then tell how far the downloads have come: the
// bytes received so far against the files' sizes.
//
// A file that fails, cut short or changed on its way, or not there, is
// fetched once more past every cache: the browser's (a copy it may keep a
// year, as its name carries its content) and the service worker's, which
// hears from the request's header that the page found its copy damaged and
// answers from the host. Only a second failure is said.

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");

// The SHA-256 of `bytes` in hex, or null where the browser cannot tell it:
// it has SubtleCrypto only on https and on the machine's own addresses.
const sha256 = async (bytes) => (crypto.subtle ? hex(await crypto.subtle.digest("SHA-256", bytes)) : null);

// The body of `response`, its bytes counted into `count` as they arrive.
function counted(response, count) {
    return response.body.pipeThrough(new TransformStream({
        transform(chunk, controller) {
            count(chunk.byteLength);
            controller.enqueue(chunk);
        },
    }));
}

// One download of `file` with the fetch options `init`: its bytes, and what
// `use(stream)` makes of them as they stream in.
async function download(file, init, count, use) {
    const response = await fetch(file.url, init).catch((error) => {
        throw new Error(`${file.url} could not be loaded (${error.message})`);
    });
    if (!response.ok) {
        throw new Error(`${file.url} could not be loaded (${response.status} ${response.statusText})`);
    }
    const [for_sum, for_use] = counted(response, count).tee();
    const used = use(for_use);
    used.catch(() => {}); // told below, once the bytes are known to be the file
    return { bytes: await new Response(for_sum).arrayBuffer(), used };
}

// The bytes of base64 `text`.
const from_base64 = (text) =>
    (Uint8Array.fromBase64 ? Uint8Array.fromBase64(text) : Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));

// The copy of `file` the page carries, where it is the file the page names;
// else null.
async function carried(file) {
    if (typeof file.bytes !== "string") {
        return null;
    }
    let bytes;
    try {
        bytes = from_base64(file.bytes);
    } catch {
        return null;
    }
    const sum = await sha256(bytes);
    return sum === null || sum === file.sha256 ? bytes : null;
}

// `file` ({ url, size, sha256, bytes }) as the page names it, made into what
// `use(stream)` makes of it; `restart(file)` hears of each try, whose bytes
// `count` then counts from none.
async function checked(file, { restart, count, use }) {
    const own = await carried(file);
    if (own) {
        restart(file);
        count(own.byteLength);
        return use(new Response(own).body);
    }
    let failure;
    for (const init of [{}, { cache: "reload", headers: { "Boam-Damaged-Copy": "1" } }]) {
        restart(file);
        let got;
        try {
            got = await download(file, init, count, use);
        } catch (error) {
            failure = error;
            continue;
        }
        const sum = await sha256(got.bytes);
        if (sum === null || sum === file.sha256) {
            return got.used;
        }
        failure = new Error(`${file.url} came damaged on its way: it is not the file this page names`);
    }
    throw failure;
}

const as_wasm = (stream) =>
    WebAssembly.compileStreaming(new Response(stream, { headers: { "Content-Type": "application/wasm" } }));
const as_bytes = (stream) => new Response(stream).arrayBuffer().then((bytes) => new Uint8Array(bytes));

// `files`: { machine, program }, each { url, size, sha256, bytes }, `bytes`
// the file in base64. `on_progress(
// loaded, total)` hears of every chunk. Resolves to { module, program } or
// rejects with an Error whose message says what failed, naming the file.
export async function load_dos(files, on_progress) {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.compileStreaming !== "function") {
        throw new Error("this browser does not run WebAssembly, which the DOS machine is made of");
    }
    const total = files.machine.size + files.program.size;
    const loaded = new Map();
    const tell = () => on_progress(Math.min([...loaded.values()].reduce((a, b) => a + b, 0), total), total);
    const progress = (file) => ({
        restart() {
            loaded.set(file, 0);
            tell();
        },
        count(bytes) {
            loaded.set(file, loaded.get(file) + bytes);
            tell();
        },
    });
    const [module, program] = await Promise.all([
        checked(files.machine, { ...progress(files.machine), use: as_wasm }),
        checked(files.program, { ...progress(files.program), use: as_bytes }),
    ]);
    return { module, program };
}
