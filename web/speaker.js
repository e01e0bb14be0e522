// Plays the engine's sound samples, at the rate `sample_rate()` gives.
// Browsers let a page play sound only after a key or a tap on it, so the
// sound starts with the first of those; samples before it are dropped, not
// saved up to play late.
export function make_speaker(sample_rate) {
    let context = null;
    let next = 0;
    let played = 0;
    const wake = () => {
        context ??= new AudioContext();
        context.resume().catch(() => {});
    };
    for (const type of ["pointerdown", "keydown"]) {
        document.addEventListener(type, wake, { capture: true });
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
            // Each block right after the one before, a little ahead of now.
            next = Math.max(next, context.currentTime + 0.05);
            source.start(next);
            next += buffer.duration;
            played += samples.length;
        },
        played: () => played,
        state: () => context?.state ?? "not started",
    };
}
