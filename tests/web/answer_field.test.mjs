// SPDX-License-Identifier: MIT
// The answer field in Node, on a page of plain event targets: which keys go
// to DOS and which stay the browser's, a paste of several lines answering as
// many questions, and a click or a drag on the screen.
import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { take_answers } from "../../web/answer_field.js";
import { ctrl, key } from "../../web/keys.js";

const codes = (text) => [...text].map((c) => c.charCodeAt(0));

// Just what the field uses of a page: its field, the screen, Run again, the
// document with nothing focused, and the visitor's selection.
function a_page() {
    const page = { sent: [], focused: 0, selected: "" };
    const field = Object.assign(new EventTarget(), {
        value: "",
        selectionStart: 0,
        selectionEnd: 0,
        focus: () => ++page.focused,
    });
    const doc = Object.assign(new EventTarget(), {
        getSelection: () => ({ isCollapsed: page.selected === "", toString: () => page.selected }),
    });
    doc.body = doc; // a key with nothing focused is the body's
    const screen = Object.assign(new EventTarget(), { ownerDocument: doc });
    globalThis.document = doc;
    take_answers({ field, again: Object.assign(new EventTarget(), { hidden: true }), screen, run_again() {} },
                 (keys) => page.sent.push(...keys));
    return { ...page, page, field, doc, screen };
}

afterEach(() => delete globalThis.document);

// A key pressed with the field focused: whether the page kept it from the
// browser, and what went to DOS.
function press(at, target, key_name, modifiers = {}) {
    const event = Object.assign(new Event("keydown", { cancelable: true }),
                                { key: key_name, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false,
                                  isComposing: false, ...modifiers });
    const before = at.page.sent.length;
    target.dispatchEvent(event);
    return { kept: event.defaultPrevented, sent: at.page.sent.slice(before) };
}

test("in the field the browser's shortcuts stay the browser's, and Ctrl-Z, Enter and Backspace go to DOS", () => {
    const browsers = [..."abcdefghijklmnopqrstuvwxy"].flatMap((letter) => [
        { name: `Ctrl-${letter.toUpperCase()}`, key: letter, modifiers: { ctrlKey: true } },
        { name: `Cmd-${letter.toUpperCase()}`, key: letter, modifiers: { metaKey: true } },
    ]);
    const cases = [
        ...browsers.map((c) => ({ ...c, kept: false, sent: [] })),
        { name: "Cmd-Z, the Mac's undo", key: "z", modifiers: { metaKey: true }, kept: false, sent: [] },
        { name: "Ctrl-Shift-Z, redo", key: "Z", modifiers: { ctrlKey: true, shiftKey: true }, kept: false, sent: [] },
        { name: "Ctrl-Shift-T, a closed tab again", key: "T", modifiers: { ctrlKey: true, shiftKey: true },
          kept: false, sent: [] },
        { name: "Ctrl-Alt-Z, AltGr on some keyboards", key: "z", modifiers: { ctrlKey: true, altKey: true },
          kept: false, sent: [] },
        { name: "Ctrl-Z ends the input", key: "z", modifiers: { ctrlKey: true }, kept: true, sent: [ctrl("z")] },
        { name: "Ctrl-Z with Caps Lock on", key: "Z", modifiers: { ctrlKey: true }, kept: true, sent: [ctrl("z")] },
        { name: "Enter", key: "Enter", kept: true, sent: [key.enter] },
        { name: "Backspace in the empty field", key: "Backspace", kept: false, sent: [key.backspace] },
        { name: "Tab moves the focus on", key: "Tab", kept: false, sent: [] },
        { name: "Escape", key: "Escape", kept: false, sent: [] },
    ];
    for (const c of cases) {
        const at = a_page();
        assert.deepEqual(press(at, at.field, c.key, c.modifiers), { kept: c.kept, sent: c.sent }, c.name);
    }
});

// A paste into the field: `value` and the selection before it, the text
// pasted, the keys DOS gets and what the field holds after.
test("a paste of several lines answers as many questions, each line with its Enter", () => {
    const cases = [
        { name: "two lines", text: "40\n3", sent: [...codes("40"), key.enter, ...codes("3"), key.enter], value: "" },
        { name: "two lines, each with its break", text: "40\n3\n",
          sent: [...codes("40"), key.enter, ...codes("3"), key.enter], value: "" },
        { name: "Windows' line breaks", text: "40\r\n3\r\n", sent: [...codes("40"), key.enter, ...codes("3"), key.enter],
          value: "" },
        { name: "an empty line between, an Enter of its own", text: "40\n\n3",
          sent: [...codes("40"), key.enter, key.enter, ...codes("3"), key.enter], value: "" },
        { name: "after what the field holds", value_before: "4", at: 1, text: "0\n3",
          sent: [...codes("0"), key.enter, ...codes("3"), key.enter], value: "" },
        { name: "in place of a selection", value_before: "41", at: 1, to: 2, text: "0\n3",
          sent: [key.backspace, ...codes("0"), key.enter, ...codes("3"), key.enter], value: "" },
        { name: "what stood after the selection stays in the field", value_before: "4x", at: 1, text: "0\n3\n",
          sent: [key.backspace, ...codes("0"), key.enter, ...codes("3"), key.enter, ...codes("x")], value: "x" },
    ];
    for (const c of cases) {
        const at = a_page();
        if (c.value_before) {
            at.field.value = c.value_before;
            at.field.dispatchEvent(new Event("input"));
            at.page.sent.length = 0;
        }
        at.field.selectionStart = c.at ?? 0;
        at.field.selectionEnd = c.to ?? c.at ?? 0;
        const paste = Object.assign(new Event("paste", { cancelable: true }),
                                    { clipboardData: { getData: (type) => (type === "text/plain" ? c.text : "") } });
        at.field.dispatchEvent(paste);
        assert.deepEqual({ kept: paste.defaultPrevented, sent: at.page.sent, value: at.field.value },
                         { kept: true, sent: c.sent, value: c.value }, c.name);
    }
    // One line is the browser's to paste, and goes as its input event does.
    const at = a_page();
    const paste = Object.assign(new Event("paste", { cancelable: true }), { clipboardData: { getData: () => "40" } });
    at.field.dispatchEvent(paste);
    assert.deepEqual([paste.defaultPrevented, at.page.sent], [false, []], "a paste of one line");
});

// A click on the screen gives the field the focus; a drag that selected the
// screen's text leaves the focus where it is, so the selection stays and
// the browser's copy takes it.
test("a click on the screen focuses the field, a drag that selected text does not", () => {
    for (const { name, selected, focused } of [{ name: "a click", selected: "", focused: 2 },
                                               { name: "a drag", selected: "Enter a number", focused: 0 }]) {
        const at = a_page();
        at.page.selected = selected;
        for (const type of ["pointerup", "click"]) {
            at.screen.dispatchEvent(new Event(type));
        }
        assert.equal(at.page.focused, focused, name);
        // Then Ctrl-C at the page, nothing focused: the browser's copy.
        assert.deepEqual(press(at, at.doc, "c", { ctrlKey: true }), { kept: false, sent: [] }, `${name}, then Ctrl-C`);
    }
});
