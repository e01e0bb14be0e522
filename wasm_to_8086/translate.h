// SPDX-License-Identifier: MIT
// The translator's one entry: wasm module bytes in, nasm source out.
#pragma once

#include "wasm_to_8086/module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wasm_to_8086 {

struct options {
    // The 8086 stack for frames and returns; 0: as deep as the deepest chain
    // of calls needs, or 16 KiB when recursion or call_indirect leave that
    // open (then each call checks it).
    std::uint32_t stack_bytes = 0;
};

// False with `error` set (what, and where: the function and the
// instruction) if the module cannot be translated.
bool translate(const std::vector<std::uint8_t>& wasm, const options& o, std::string& nasm,
               diagnostic& error);

} // namespace wasm_to_8086
