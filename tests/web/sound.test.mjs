// SPDX-License-Identifier: MIT
// The bell's tone in Node: one short tone for each ring, from the first key
// or tap on, as browsers let a page play sound, and none before it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { make_speaker } from "../../web/speaker.js";

// An AudioContext whose clock the test sets, noting each tone's start and
// stop; it runs once resumed, as a browser's does after a key.
function fake_audio() {
    const audio = { currentTime: 0, state: "suspended", tones: [] };
    audio.resume = () => {
        audio.state = "running";
        return Promise.resolve();
    };
    audio.createGain = () => ({ gain: {}, connect: (to) => to });
    audio.createOscillator = () => {
        const tone = { frequency: {}, connect: (to) => to };
        tone.start = (at) => audio.tones.push({ start: at, type: tone.type, pitch: tone.frequency.value });
        tone.stop = (at) => (audio.tones.at(-1).stop = at);
        return tone;
    };
    return audio;
}

test("each ring is one tone of fifty milliseconds, from the first key on, and none before it", () => {
    const audio = fake_audio();
    const page = new EventTarget();
    const speaker = make_speaker({ audio: () => audio, page });
    speaker.ring();
    assert.equal(audio.tones.length, 0, "a ring before any key or tap");
    assert.equal(speaker.state(), "not started");
    page.dispatchEvent(new Event("keydown"));
    audio.currentTime = 2;
    speaker.ring();
    audio.currentTime = 3.5;
    speaker.ring();
    assert.deepEqual(audio.tones.map(({ start, stop }) => [start, stop]), [[2, 2.05], [3.5, 3.55]]);
    assert.ok(audio.tones.every((tone) => tone.type === "square" && tone.pitch > 200 && tone.pitch < 2000));
    assert.equal(speaker.played(), 2);
    assert.equal(speaker.state(), "running");
});

test("a tap wakes the sound too, and the context is made once", () => {
    let made = 0;
    const page = new EventTarget();
    const speaker = make_speaker({ audio: () => (++made, fake_audio()), page });
    page.dispatchEvent(new Event("pointerdown"));
    page.dispatchEvent(new Event("keydown"));
    speaker.ring();
    assert.equal(made, 1);
    assert.equal(speaker.played(), 1);
});
