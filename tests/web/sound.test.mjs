// SPDX-License-Identifier: MIT
// The page's sound in Node: each ring of the bell heard once from the
// engine's samples, and the blocks of samples played one after another.
import assert from "node:assert/strict";
import { test } from "node:test";
import { make_bell_ear } from "../../web/bell.js";
import { make_speaker } from "../../web/speaker.js";

const rate = 44100;
const block = 530; // about what the engine pushes at a time

// Blocks of `seconds` of sound: the PC speaker's square wave about a level,
// or the level alone, as the engine's output stays after the speaker stops.
function sound(seconds, { tone = false, level = 0, fall = 0 } = {}) {
    const blocks = [];
    let t = 0;
    for (let n = 0; n < seconds * rate; n += block) {
        const samples = new Float32Array(block);
        for (let i = 0; i < block; ++i, ++t) {
            samples[i] = level - fall * (t / rate) + (tone ? (Math.floor(t * 2 * 896 / rate) % 2 ? 0.15 : -0.15) : 0);
        }
        blocks.push(samples);
    }
    return blocks;
}

const rings_in = (blocks) => {
    const ear = make_bell_ear();
    return blocks.map((samples) => ear(samples, rate)).filter(Boolean).length;
};

// One block, as the engine pushes when behind, of the level the speaker
// leaves, with `seconds` of the tone in it.
function burst(seconds) {
    const samples = new Float32Array(2048).fill(-0.15);
    for (let t = 0; t < seconds * rate; ++t) {
        samples[1000 + t] = Math.floor(t * 2 * 896 / rate) % 2 ? 0.15 : -0.15;
    }
    return samples;
}

test("each ring of the bell is heard once, and only a tone is a ring", () => {
    const bell = sound(0.34, { tone: true });
    const level = (seconds) => sound(seconds, { level: -0.15 });
    const after = sound(6, { level: -0.15, fall: 0.003 }); // the level the speaker leaves, sinking
    const cases = [
        { name: "one ring", blocks: [...sound(0.5), ...bell, ...sound(0.5)], rings: 1 },
        { name: "the level left after the tone is no ring", blocks: [...bell, ...after], rings: 1 },
        { name: "a ring while that level stays is heard", blocks: [...bell, ...sound(1, { level: -0.15 }), ...bell],
          rings: 2 },
        { name: "four runs, a ring each, a second apart", blocks: Array(4).fill([...bell, ...sound(1)]).flat(),
          rings: 4 },
        { name: "a short pause in one tone", blocks: [...sound(0.2, { tone: true }), ...sound(0.03),
                                                      ...sound(0.2, { tone: true })], rings: 1 },
        { name: "silence and a steady level", blocks: [...sound(1), ...sound(1, { level: 0.3 })], rings: 0 },
        { name: "a few milliseconds of tone in the level after a ring", rings: 1,
          blocks: [...bell, ...level(0.3), burst(0.005), ...level(0.5)] },
        { name: "a ring that comes in blocks of the engine behind", rings: 1,
          blocks: [...level(0.5), ...Array(8).fill(burst(0.02))] },
    ];
    for (const c of cases) {
        assert.equal(rings_in(c.blocks), c.rings, c.name);
    }
});

// An AudioContext whose clock the test sets, noting where each block starts.
function fake_audio() {
    const audio = { currentTime: 0, state: "running", starts: [] };
    audio.resume = () => Promise.resolve();
    audio.createBuffer = (channels, length, frequency) => ({ duration: length / frequency, copyToChannel() {} });
    audio.createBufferSource = () => ({ connect() {}, start(at) { audio.starts.push({ at, length: this.buffer.duration }); } });
    return audio;
}

test("blocks of sound play one right after another, with no overlap and no gap", () => {
    const audio = fake_audio();
    const page = new EventTarget();
    const speaker = make_speaker(() => rate, { audio: () => audio, page });
    page.dispatchEvent(new Event("keydown"));
    const samples = new Float32Array(block);
    for (let i = 0; i < 10; ++i) {
        speaker.play(samples);
        audio.currentTime += 0.004; // the blocks come a little faster than they play
    }
    // A break: the sound ran out, then comes again.
    audio.currentTime += 1;
    speaker.play(samples);
    speaker.play(samples);
    const [first, ...rest] = audio.starts;
    assert.ok(first.at >= 0, "the first block starts no earlier than now");
    for (const [i, start] of rest.entries()) {
        const before = audio.starts[i];
        if (i === 9) {
            assert.ok(start.at >= audio.currentTime - 0.004 && start.at > before.at + before.length,
                      "after the break, the sound starts afresh");
        } else {
            assert.ok(Math.abs(start.at - (before.at + before.length)) < 1e-9,
                      `block ${i + 1} starts at ${start.at}, where block ${i} ends: ${before.at + before.length}`);
        }
    }
    assert.equal(speaker.played(), 12 * block);
});
