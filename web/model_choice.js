// SPDX-License-Identifier: MIT
// The older-processor view: a labelled select below the screen names the
// processor the page's machine is, the 8086, the 80186, the 80286 or the
// 80386 (its value the machine's model, 0 to 3). A choice starts BOAM.COM
// over on that model, on a cleared screen. The answer field is emptied
// first, as its line goes with the program that had it, and the focus stays
// on the select, so that a keyboard can go on from model to model.

// The model the select names.
export function chosen_model(select) {
    return Number(select.value);
}

// `restart(model)` runs at each choice.
export function on_model_chosen({ select, field, again }, restart) {
    select.addEventListener("change", () => {
        field.value = "";
        field.dispatchEvent(new Event("input"));
        again.hidden = true;
        restart(chosen_model(select));
    });
}
