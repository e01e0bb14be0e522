// SPDX-License-Identifier: MIT
// The engine's frames: onto the canvas, and into the text view and its log.
import { make_screen_view } from "./screen_view.js";

// The engine sends a frame only when the screen changed, and draws it while
// DOS goes on writing, so a frame caught while the screen scrolls can be
// torn. The text view follows at most every quarter second while frames keep
// coming; the log waits for the screen to rest, a tenth of a second without a
// frame.
const read_every_ms = 250;
const rest_ms = 100;
const bell_wait_ms = 50;

// `commands`: the engine's; `screen`: the element around the canvas, whose
// frame flashes for the bell. Returns { bell(), ended(then), flush() }: the
// bell's ring, the program's end, and all on the screen told before it is
// cleared.
export function show_frames(commands, { canvas, screen, text, log }) {
    const view = make_screen_view({ text, log, frame: screen });
    const context = canvas.getContext("2d");
    let image = null;
    let drawing = false;
    let rest_timer = 0;
    let last_read = 0;
    let latest_rgb = null; // the engine's one frame buffer, updated in place

    function pixels() {
        const width = commands.width();
        const height = commands.height();
        return latest_rgb && width > 0 && height > 0 ? { rgb: latest_rgb, width, height } : null;
    }

    function draw() {
        drawing = false;
        const frame = pixels();
        if (!frame) {
            return;
        }
        if (image?.width !== frame.width || image?.height !== frame.height) {
            canvas.width = frame.width;
            canvas.height = frame.height;
            image = context.createImageData(frame.width, frame.height);
            image.data.fill(255);
        }
        const rgba = image.data;
        for (let from = 0, to = 0; to < rgba.length; from += 3, to += 4) {
            rgba[to] = frame.rgb[from];
            rgba[to + 1] = frame.rgb[from + 1];
            rgba[to + 2] = frame.rgb[from + 2];
        }
        context.putImageData(image, 0, 0);
    }

    let on_end = null; // once the program has ended, what to do when the screen rests

    // The screen has rested: the log catches up, and the program's end, if
    // it came, is told after all it wrote.
    function rest() {
        read(true);
        if (on_end) {
            const then = on_end;
            on_end = null;
            view.ended();
            then();
        }
    }

    // The screen counts as resting once no frame has come for `rest_ms`.
    function rest_soon() {
        clearTimeout(rest_timer);
        rest_timer = setTimeout(rest, rest_ms);
    }

    function read(at_rest) {
        const frame = pixels();
        if (frame) {
            last_read = performance.now();
            view.frame(frame.rgb, frame.width, frame.height, at_rest);
        }
    }

    commands.events().onFrame((rgb) => {
        latest_rgb = rgb;
        if (!drawing) {
            drawing = true;
            requestAnimationFrame(draw);
        }
        rest_soon();
        if (performance.now() - last_read > read_every_ms) {
            read(false);
        }
    });
    // The bell rings between two pieces of text: the log catches up with the
    // screen before it tells of the bell. DOS waits while the bell sounds, a
    // third of a second, so the screen holds still then; the frame of what
    // was written just before the bell may come a little after its sound.
    // The program's end, and Run again, which clears the screen, come once
    // the screen holds still too.
    function catch_up() {
        clearTimeout(rest_timer);
        read(false);
    }
    return {
        bell() {
            setTimeout(() => {
                catch_up();
                view.bell();
            }, bell_wait_ms);
        },
        // `then()` runs once the end is told: the last frames of what the
        // program wrote may still be on their way when it has ended.
        ended(then) {
            on_end = then;
            rest_soon();
        },
        flush() {
            catch_up();
            view.flush();
        },
    };
}
