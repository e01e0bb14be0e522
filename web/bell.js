// Tells when the PC speaker starts to sound, from the engine's sound samples:
// a block of samples with sound in it after a stretch of silence. The DOS
// machine makes no other sound, so each start is a ring of the bell.
const loud = 1e-4; // mean square of a block that holds a tone
const quiet_ms = 100; // the silence that parts two rings

export function make_bell_ear() {
    let last_heard = -Infinity;
    return (samples, now_ms) => {
        let energy = 0;
        for (let i = 0; i < samples.length; ++i) {
            energy += samples[i] * samples[i];
        }
        if (samples.length === 0 || energy / samples.length < loud) {
            return false;
        }
        const rings = now_ms - last_heard > quiet_ms;
        last_heard = now_ms;
        return rings;
    };
}
