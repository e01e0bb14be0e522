// SPDX-License-Identifier: MIT
// Small wasm modules made byte by byte for the translator's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace module_bytes {

using bytes = std::vector<std::uint8_t>;

inline bytes section(std::uint8_t id, const bytes& contents) {
    bytes out{id};
    std::size_t size = contents.size();
    do {
        const auto low = static_cast<std::uint8_t>(size & 0x7F);
        size >>= 7;
        out.push_back(static_cast<std::uint8_t>(low | (size != 0 ? 0x80 : 0)));
    } while (size != 0);
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

inline bytes joined(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// A module of one function "work", of type () -> i32, exported as _start,
// with one page of memory, a table of one element, and `body` as its code
// (its locals' declaration first); the parts can be replaced.
struct parts {
    bytes body = {0x00, 0x41, 0x00, 0x0B};
    bytes types = {0x01, 0x60, 0x00, 0x01, 0x7F};
    bytes imports = {};
    bytes memory = {0x01, 0x00, 0x01};
    bytes data = {};
    bool export_start = true;
    bool swap_memory_and_table = false;
};

inline bytes module_of(const parts& p) {
    const bytes header = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};
    const bytes functions = section(3, {0x01, 0x00});
    const bytes table = section(4, {0x01, 0x70, 0x00, 0x01});
    const bytes memory = section(5, p.memory);
    const bytes exports =
        section(7, p.export_start ? bytes{0x01, 0x06, '_', 's', 't', 'a', 'r', 't', 0x00, 0x00}
                                  : bytes{0x00});
    bytes code_entry = p.body;
    code_entry.insert(code_entry.begin(), static_cast<std::uint8_t>(p.body.size()));
    code_entry.insert(code_entry.begin(), 0x01);
    const std::uint8_t index = p.imports.empty() ? 0 : p.imports[0];
    const bytes names =
        section(0, {0x04, 'n', 'a', 'm', 'e', 0x01, 0x07, 0x01, index, 0x04, 'w', 'o', 'r', 'k'});
    return joined({header, section(1, p.types), p.imports.empty() ? bytes{} : section(2, p.imports),
                   functions, p.swap_memory_and_table ? memory : table,
                   p.swap_memory_and_table ? table : memory, exports, section(10, code_entry),
                   p.data.empty() ? bytes{} : section(11, p.data), names});
}

} // namespace module_bytes
