// SPDX-License-Identifier: MIT
// The wasm opcode table: every opcode with its immediates and the lowering
// function of its family, or the reason it is refused. It is the lowering's
// table of contents.
#pragma once

#include <cstdint>
#include <vector>

namespace wasm_to_8086 {

struct function_context;

// How an instruction's immediates are encoded.
enum class immediate : std::uint8_t {
    none,
    block_type,
    label,
    label_table,
    function,
    call_indirect,
    local,
    global,
    memory_argument,
    memory_index,
    two_memory_indices,
    i32,
    i64,
    value_types,
};

// One decoded instruction.
struct instruction {
    std::uint32_t opcode = 0;           // one byte, or FC00h + the sub-opcode
    std::uint32_t a = 0;                // index, label, block type, alignment
    std::uint32_t b = 0;                // the memory argument's offset, call_indirect's table
    std::uint64_t value = 0;            // a constant
    std::vector<std::uint32_t> targets; // br_table's labels, then the default
    const char* name = "";
};

using lowering = void (*)(function_context&, const instruction&);

struct opcode_entry {
    const char* name; // nullptr: no such opcode
    immediate immediates;
    lowering lower; // nullptr: refused, `refusal` says why
    const char* refusal;
};

// The entry of a one-byte opcode, or of FCh's sub-opcode `sub` when `byte` is FCh.
const opcode_entry& opcode_of(std::uint8_t byte, std::uint32_t sub);

// The families, in lower_*.cpp.
void lower_control(function_context& f, const instruction& i);
void lower_call(function_context& f, const instruction& i);
void lower_parametric(function_context& f, const instruction& i);
void lower_variable(function_context& f, const instruction& i);
void lower_memory(function_context& f, const instruction& i);
void lower_bulk_memory(function_context& f, const instruction& i);
void lower_constant(function_context& f, const instruction& i);
void lower_i32_compare(function_context& f, const instruction& i);
void lower_i32_unary(function_context& f, const instruction& i);
void lower_i32_binary(function_context& f, const instruction& i);
void lower_i64_compare(function_context& f, const instruction& i);
void lower_i64_unary(function_context& f, const instruction& i);
void lower_i64_binary(function_context& f, const instruction& i);
void lower_conversion(function_context& f, const instruction& i);

} // namespace wasm_to_8086
