// SPDX-License-Identifier: MIT
// The operands each form runs on: edge values of each size, and values of a
// fixed-seed generator, so that every run prints the same lines.
#pragma once

#include "machine.h"

namespace cputest {

// One run of a form: the registers (FLAGS holds the random status flags;
// the variants of the form's FIN_ value are made from it) and the memory
// area's contents before it.
struct test_case {
    registers in;
    u8 mem[memory_size];
    // The run ends some engine: made only with /A, and marked.
    bool ends_engine;
};

// Calls `run` for each case of the form's operand set.
void each_case(const form& f, void (*run)(const form& f, const test_case& c));

u32 size_mask(unsigned size);
u32 sign_bit(unsigned size);
u32 random_word();

} // namespace cputest
