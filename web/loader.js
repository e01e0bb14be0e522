// SPDX-License-Identifier: MIT
// Fetches what the DOS machine needs, all at once and side by side, and tells
// how far the downloads have come: the engine's code (wdosbox.wasm, compiled
// as it streams in), the script of its worker (wdosbox.js) and the program.
// The figures are the bytes received so far against the files' sizes, which
// the build wrote into the page.

// The body of `response`, its bytes counted into `progress` as they arrive.
function counted(response, progress) {
    const count = new TransformStream({
        transform(chunk, controller) {
            progress.add(chunk.byteLength);
            controller.enqueue(chunk);
        },
    });
    return response.body.pipeThrough(count);
}

async function fetched(url) {
    const response = await fetch(url);
    if (!response.ok) {
        throw new Error(`${url} could not be loaded (${response.status} ${response.statusText})`);
    }
    return response;
}

// `files`: { wasm, worker, program }, each { url, size }. `on_progress(loaded,
// total)` hears of every chunk. Resolves to { wasm_module, worker_url,
// program } or rejects with an Error whose message says what failed.
export async function load_dos(files, on_progress) {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.compileStreaming !== "function") {
        throw new Error("this browser does not run WebAssembly, which the DOS engine is made of");
    }
    const total = files.wasm.size + files.worker.size + files.program.size;
    let loaded = 0;
    const progress = { add(bytes) { loaded += bytes; on_progress(Math.min(loaded, total), total); } };
    on_progress(0, total);
    const wasm = fetched(files.wasm.url).then((response) =>
        WebAssembly.compileStreaming(new Response(counted(response, progress),
                                                  { headers: { "Content-Type": "application/wasm" } })));
    const worker = fetched(files.worker.url).then((response) =>
        new Response(counted(response, progress), { headers: { "Content-Type": "text/javascript" } }).blob());
    const program = fetched(files.program.url).then((response) =>
        new Response(counted(response, progress)).arrayBuffer());
    const [wasm_module, worker_script, program_bytes] = await Promise.all([wasm, worker, program]);
    return { wasm_module, worker_url: URL.createObjectURL(worker_script),
             program: new Uint8Array(program_bytes) };
}
