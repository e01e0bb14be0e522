// SPDX-License-Identifier: MIT
// The bell's tone, played by the page itself: a short square wave, as a
// PC's speaker gives it. Browsers let a page play sound only after a key or
// a tap on it, so the tone sounds from the first of those on; a ring before
// it is seen and told, not heard. `audio()` makes the AudioContext, and
// `page` hears the first key or tap.
const tone_s = 0.05;
const pitch_hz = 896;
const loudness = 0.1;

export function make_speaker({ audio = () => new AudioContext(), page = document } = {}) {
    let context = null;
    let rung = 0;
    const wake = () => {
        context ??= audio();
        context.resume().catch(() => {});
    };
    for (const type of ["pointerdown", "keydown"]) {
        page.addEventListener(type, wake, { capture: true });
    }
    return {
        ring() {
            if (context?.state !== "running") {
                return;
            }
            const tone = context.createOscillator();
            tone.type = "square";
            tone.frequency.value = pitch_hz;
            const gain = context.createGain();
            gain.gain.value = loudness;
            tone.connect(gain).connect(context.destination);
            tone.start(context.currentTime);
            tone.stop(context.currentTime + tone_s);
            ++rung;
        },
        played: () => rung,
        state: () => context?.state ?? "not started",
    };
}
