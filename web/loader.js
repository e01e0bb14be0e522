// SPDX-License-Identifier: MIT
// Fetches what the DOS machine needs, both at once and side by side, and
// tells how far the downloads have come: the machine (machine.wasm,
// compiled as it streams in) and the program. The figures are the bytes
// received so far against the files' sizes, which the build wrote into the
// page.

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

// `files`: { machine, program }, each { url, size }. `on_progress(loaded,
// total)` hears of every chunk. Resolves to { module, program } or rejects
// with an Error whose message says what failed.
export async function load_dos(files, on_progress) {
    if (typeof WebAssembly !== "object" || typeof WebAssembly.compileStreaming !== "function") {
        throw new Error("this browser does not run WebAssembly, which the DOS machine is made of");
    }
    const total = files.machine.size + files.program.size;
    let loaded = 0;
    const progress = { add(bytes) { loaded += bytes; on_progress(Math.min(loaded, total), total); } };
    on_progress(0, total);
    const machine = fetched(files.machine.url).then((response) =>
        WebAssembly.compileStreaming(new Response(counted(response, progress),
                                                  { headers: { "Content-Type": "application/wasm" } })));
    const program = fetched(files.program.url).then((response) =>
        new Response(counted(response, progress)).arrayBuffer());
    const [module, program_bytes] = await Promise.all([machine, program]);
    return { module, program: new Uint8Array(program_bytes) };
}
