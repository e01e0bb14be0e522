// SPDX-License-Identifier: MIT
// Tells when the PC speaker starts to sound, from the engine's sound
// samples. The DOS machine makes no other sound, so each start of a tone is
// a ring of the bell. A tone is told by its swing, the samples going to and
// fro about their mean, not by its level: when the speaker stops, the
// engine's output stays at a level of its own for seconds and sinks back
// slowly, loud as the tone was but without a swing. Rings are parted by a
// stretch of samples without a swing, counted in samples, so that neither a
// late block nor a short pause in one tone makes a ring of its own.
const swing = 0.01; // the least to and fro of a tone, either side of the mean
const crossings = 4; // the least times a block of a tone goes through its mean
const quiet_s = 0.1; // the silence that parts two rings

// True when `samples` hold a tone.
export function holds_tone(samples) {
    let mean = 0;
    for (const sample of samples) {
        mean += sample;
    }
    mean /= samples.length || 1;
    let crossed = 0;
    let side = 0;
    for (const sample of samples) {
        const away = sample - mean;
        if (Math.abs(away) >= swing) {
            const now = Math.sign(away);
            if (side !== 0 && now !== side) {
                ++crossed;
            }
            side = now;
        }
    }
    return crossed >= crossings;
}

export function make_bell_ear() {
    let quiet = Infinity; // samples since the last block of a tone
    // Each block of samples in turn, at `sample_rate`: true when a ring starts.
    return (samples, sample_rate) => {
        if (!holds_tone(samples)) {
            quiet += samples.length;
            return false;
        }
        const rings = quiet >= quiet_s * sample_rate;
        quiet = 0;
        return rings;
    };
}
