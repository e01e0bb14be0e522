// SPDX-License-Identifier: MIT
// A wasm module as the reader checked it: the parts the lowering needs, in
// plain structs. Function bodies stay in the module's bytes; the lowering
// reads their instructions from there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wasm_to_8086 {

// The value types this translator can carry: 32-bit and 64-bit integers.
// Floating point and vectors are refused by the reader and the lowering.
enum class value_type : std::uint8_t { i32 = 0x7F, i64 = 0x7E };

struct function_type {
    std::vector<value_type> params;
    std::vector<value_type> results;
};

// An imported function: one of the DOS services the start-up provides.
struct import_function {
    std::string module;
    std::string name;
    std::uint32_t type = 0;
};

struct function_body {
    std::uint32_t type = 0;
    std::vector<value_type> locals; // declared locals, after the parameters
    std::size_t code_begin = 0;     // first instruction, an offset into the module's bytes
    std::size_t code_end = 0;       // just after the body's final `end`
};

struct global {
    value_type type = value_type::i32;
    bool is_mutable = false;
    std::uint64_t init = 0;
};

struct data_segment {
    std::uint32_t offset = 0;
    std::size_t begin = 0; // an offset into the module's bytes
    std::uint32_t size = 0;
};

inline constexpr std::uint32_t no_function = 0xFFFFFFFF;

struct module {
    std::vector<std::uint8_t> bytes;
    std::vector<function_type> types;
    std::vector<import_function> imports; // function indices 0 .. imports.size()-1
    std::vector<function_body> functions; // then these
    bool has_table = false;
    std::vector<std::uint32_t> table; // function index per element, or no_function
    bool has_memory = false;
    std::uint32_t memory_pages = 0;
    std::vector<global> globals;
    std::vector<data_segment> data;
    std::uint32_t entry = no_function; // the exported `_start`
    std::uint32_t start = no_function; // the start section's function, if any
    std::vector<std::string> names;    // per function index, from the name section or made up
};

inline std::uint32_t function_count(const module& m) {
    return static_cast<std::uint32_t>(m.imports.size() + m.functions.size());
}

inline const function_type& type_of_function(const module& m, std::uint32_t index) {
    return m.types[index < m.imports.size() ? m.imports[index].type
                                            : m.functions[index - m.imports.size()].type];
}

// The bytes a function of type `t` finds its parameters in on the stack.
inline int parameter_bytes(const function_type& t) {
    int bytes = 0;
    for (value_type v : t.params) {
        bytes += v == value_type::i64 ? 8 : 4;
    }
    return bytes;
}

// The index of the first type equal to type `index`: two function types are
// the same for call_indirect when their parameters and results are.
inline std::uint32_t canonical_type(const module& m, std::uint32_t index) {
    for (std::uint32_t k = 0; k < index; ++k) {
        if (m.types[k].params == m.types[index].params &&
            m.types[k].results == m.types[index].results) {
            return k;
        }
    }
    return index;
}

// The first failure, with what and where; an empty message means none yet.
struct diagnostic {
    std::string message;
};

inline bool failed(const diagnostic& d) {
    return !d.message.empty();
}

} // namespace wasm_to_8086
