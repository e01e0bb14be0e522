// SPDX-License-Identifier: MIT
// Plays the engine's sound samples, at the rate `sample_rate()` gives, each
// block right after the one before, so that a tone plays as it was made.
// Browsers let a page play sound only after a key or a tap on it, so the
// sound starts with the first of those; samples before it are dropped, not
// saved up to play late. `audio()` makes the AudioContext, and `page` hears
// the first key or tap.
const lead_s = 0.05; // how far ahead of now a block after a break is played

export function make_speaker(sample_rate, { audio = () => new AudioContext(), page = document } = {}) {
    let context = null;
    let next = 0; // when the block after the last one played starts
    let played = 0;
    const wake = () => {
        context ??= audio();
        context.resume().catch(() => {});
    };
    for (const type of ["pointerdown", "keydown"]) {
        page.addEventListener(type, wake, { capture: true });
    }
    return {
        play(samples) {
            const frequency = sample_rate();
            if (context?.state !== "running" || !(frequency > 0) || samples.length === 0) {
                return;
            }
            const buffer = context.createBuffer(1, samples.length, frequency);
            buffer.copyToChannel(samples, 0);
            const source = context.createBufferSource();
            source.buffer = buffer;
            source.connect(context.destination);
            // Where the blocks before have run out, the sound starts afresh a
            // little ahead of now; else right where the last block ends.
            if (next < context.currentTime) {
                next = context.currentTime + lead_s;
            }
            source.start(next);
            next += samples.length / frequency;
            played += samples.length;
        },
        played: () => played,
        state: () => context?.state ?? "not started",
    };
}
