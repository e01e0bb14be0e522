// Starts BOAM.COM in the js-dos player as soon as the page loads. Everything
// the player needs is served from this folder: pathPrefix points the player
// at the engine files here rather than at its default public address.

// The DOS machine: a clear screen, then the program, straight from drive C.
const boamDosboxConf = `[sdl]
autolock=false
[cpu]
cycles=auto
[autoexec]
@echo off
mount c .
c:
cls
BOAM.COM
`;

(async () => {
    const program = new Uint8Array(await (await fetch("BOAM.COM")).arrayBuffer());
    // js-dos.js is a plain script whose minified names are globals, among
    // them `ci`: the command interface is kept under a name of our own.
    window.boamPlayer = Dos(document.getElementById("dos"), {
        pathPrefix: new URL("js-dos/emulators/", location.href).href,
        backend: "dosbox",
        backendLocked: true,
        autoStart: true,
        kiosk: true,
        dosboxConf: boamDosboxConf,
        initFs: [{ path: "BOAM.COM", contents: program }],
        onEvent: (event, commands) => {
            if (event === "ci-ready") {
                window.boamCommands = commands;
            }
        },
    });
})();
