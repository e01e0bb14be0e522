// SPDX-License-Identifier: MIT
// Tells when the PC speaker starts to sound, from the engine's sound
// samples. The DOS machine makes no other sound, so each start of a tone is
// a ring of the bell. A tone is told by its swing, the samples going to and
// fro about their mean, not by its level: when the speaker stops, the
// engine's output stays at a level of its own for seconds and sinks back
// slowly, loud as the tone was but without a swing. Rings are parted by a
// stretch of samples without a swing, counted in samples, so that neither a
// late block nor a short pause in one tone makes a ring of its own. A ring
// is a tone that lasts: the engine, behind on a busy machine, now and then
// lets out a few milliseconds of tone in that level after a ring.
const swing = 0.01; // the least to and fro of a tone, either side of the mean
const crossings = 4; // the least times a block of a tone goes through its mean
const quiet_s = 0.1; // the silence that parts two rings
const ring_s = 0.05; // the least a tone lasts to be a ring

// How many of `samples` a tone spans, from its first pass through the mean
// to its last; 0 when they hold no tone.
export function tone_span(samples) {
    let mean = 0;
    for (const sample of samples) {
        mean += sample;
    }
    mean /= samples.length || 1;
    let crossed = 0;
    let side = 0;
    let first = 0;
    let last = 0;
    for (const [i, sample] of samples.entries()) {
        const away = sample - mean;
        if (Math.abs(away) >= swing) {
            const now = Math.sign(away);
            if (side !== 0 && now !== side) {
                first = crossed === 0 ? i : first;
                last = i;
                ++crossed;
            }
            side = now;
        }
    }
    return crossed >= crossings ? last - first : 0;
}

export function make_bell_ear() {
    let quiet = Infinity; // samples since the last block of a tone
    let heard = 0; // how long the tone since the last silence has lasted
    // Each block of samples in turn, at `sample_rate`: true when a ring is
    // heard, once the tone has lasted.
    return (samples, sample_rate) => {
        const span = tone_span(samples);
        if (span === 0) {
            quiet += samples.length;
            return false;
        }
        const before = quiet >= quiet_s * sample_rate ? 0 : heard;
        quiet = 0;
        heard = before + span;
        return before < ring_s * sample_rate && heard >= ring_s * sample_rate;
    };
}
