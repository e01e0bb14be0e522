// SPDX-License-Identifier: MIT
// The reader: a wasm binary module into a checked `module`. It refuses what
// the lowering cannot carry (floating point, more than one memory or table,
// passive data, imports other than the DOS services' functions) with a
// message that says what and where.
#pragma once

#include "wasm_to_8086/module.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wasm_to_8086 {

// A place in the module's bytes, read forwards; the first failure sticks.
struct cursor {
    const std::vector<std::uint8_t>* bytes = nullptr;
    std::size_t pos = 0;
    std::size_t end = 0;
    diagnostic* error = nullptr;
};

void fail(cursor& c, const std::string& what);
bool at_end(const cursor& c);
std::uint8_t read_byte(cursor& c);
std::uint32_t read_u32(cursor& c);
std::int32_t read_s32(cursor& c);
std::int64_t read_s64(cursor& c);

// Reads and checks the whole module; false with `error` set on a failure.
bool read_module(const std::vector<std::uint8_t>& bytes, module& m, diagnostic& error);

} // namespace wasm_to_8086
