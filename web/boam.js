// Starts BOAM.COM in the js-dos player as soon as the page loads, and lets a
// visitor answer it from any device: a phone's on-screen keyboard types into
// the answer field, whose characters go to DOS as key presses. Everything the
// player needs is served from this folder: pathPrefix points the player at
// the engine files here rather than at its default public address.
//
// js-dos.js is a plain script whose minified names are globals: everything
// of the page's own stays inside this function.
(() => {
    // The DOS machine: a clear screen, then the program, straight from
    // drive C. AGAIN.BAT runs it once more from the DOS prompt.
    const dosbox_conf = `[sdl]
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
    const again_bat = "@echo off\r\ncls\r\nBOAM.COM\r\n";

    // The player's key codes.
    const key = { enter: 257, backspace: 259, shift: 340, ctrl: 341 };
    // Characters typed without Shift on a US keyboard, whose codes are their
    // own, and those that need Shift, with the code of the key under them.
    const plain = " -=[]\\;',./`";
    const shifted = { "!": 49, "@": 50, "#": 51, "$": 52, "%": 53, "^": 54, "&": 55, "*": 56,
                      "(": 57, ")": 48, "_": 45, "+": 61, "{": 91, "}": 93, "|": 92, ":": 59,
                      "\"": 39, "<": 44, ">": 46, "?": 47, "~": 96 };

    // The keys that type `c`, or null when no key of a US keyboard does.
    function keys_for(c) {
        if ((c >= "0" && c <= "9") || plain.includes(c)) {
            return [c.charCodeAt(0)];
        }
        if (c >= "a" && c <= "z") {
            return [c.toUpperCase().charCodeAt(0)];
        }
        if (c >= "A" && c <= "Z") {
            return [key.shift, c.charCodeAt(0)];
        }
        return c in shifted ? [key.shift, shifted[c]] : null;
    }

    const screen = document.getElementById("dos");
    const field = document.getElementById("answer");
    const again = document.getElementById("again");
    let commands = null;

    function press(...codes) {
        commands?.simulateKeyPress(...codes);
    }

    // A phone's keyboard sends no character with its key events, only the
    // field's input events: what changed in the field goes to DOS, a
    // character as its key and a character taken back as a Backspace. The
    // field holds the line as DOS has it, up to its Enter.
    let sent = "";
    field.addEventListener("input", () => {
        const now = field.value;
        let same = 0;
        while (same < sent.length && same < now.length && sent[same] === now[same]) {
            ++same;
        }
        for (let i = sent.length; i > same; --i) {
            press(key.backspace);
        }
        let typed = now.slice(0, same);
        for (const c of now.slice(same)) {
            const codes = keys_for(c);
            if (codes) {
                press(...codes);
                typed += c;
            }
        }
        sent = typed;
        if (field.value !== typed) {
            field.value = typed;
        }
    });

    // Enter ends the line; a Backspace in an empty field and Ctrl with a
    // letter (Ctrl-Z ends the input) have no character and go as keys.
    field.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
            event.preventDefault();
            press(key.enter);
            field.value = sent = "";
        } else if (event.key === "Backspace" && field.value === "") {
            press(key.backspace);
        } else if (event.ctrlKey && /^[a-z]$/i.test(event.key)) {
            event.preventDefault();
            press(key.ctrl, event.key.toUpperCase().charCodeAt(0));
        }
    });

    // A tap on the screen brings up the phone's keyboard; a click does the
    // same with a physical one, whose keys then reach DOS through the field.
    for (const type of ["pointerup", "click"]) {
        screen.addEventListener(type, () => field.focus(), true);
    }

    // Run again, once BOAM.COM has ended: at the DOS prompt it types AGAIN,
    // whose batch file clears the screen and starts the program. The engine
    // stays loaded. The keys go one at a time, as a person types them.
    again.addEventListener("click", async () => {
        again.hidden = true;
        field.value = sent = "";
        field.focus();
        for (const codes of [...[..."again"].map(keys_for), [key.enter]]) {
            press(...codes);
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    });

    async function watch_the_program() {
        let running = false;
        for (;;) {
            const now = (await commands.getRunningProgram()).includes("BOAM");
            if (running && !now) {
                again.hidden = false;
            }
            running = now;
            await new Promise((resolve) => setTimeout(resolve, 300));
        }
    }

    (async () => {
        const program = new Uint8Array(await (await fetch("BOAM.COM")).arrayBuffer());
        // Kept on window for the page's tests, under names of our own: `ci`
        // is one of the player's globals.
        window.boamPlayer = Dos(screen, {
            pathPrefix: new URL("js-dos/emulators/", location.href).href,
            backend: "dosbox",
            backendLocked: true,
            autoStart: true,
            kiosk: true,
            dosboxConf: dosbox_conf,
            initFs: [{ path: "BOAM.COM", contents: program },
                     { path: "AGAIN.BAT", contents: new TextEncoder().encode(again_bat) }],
            onEvent: (event, ci) => {
                if (event === "ci-ready") {
                    commands = window.boamCommands = ci;
                    watch_the_program();
                }
            },
        });
    })();
})();
