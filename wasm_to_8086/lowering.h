// SPDX-License-Identifier: MIT
// The lowering: one function's wasm instructions into 8086 instructions.
//
// The frame, from BP: the parameters above the return address (BP+4 on, the
// last parameter lowest), the declared locals below BP, then one 8-byte slot
// per depth of the operand stack. A value on the operand stack is described
// rather than stored at once: an i32 may stay a constant, a local or in
// DX:AX (the one register pair, at most one entry at a time) until an
// instruction needs it elsewhere, and a comparison's result may stay in the
// flags for the branch on it; i64 values always live in their slots. At
// every block boundary all entries are stored in their slots, so each label
// sees one layout.
#pragma once

#include "wasm_to_8086/emitter.h"
#include "wasm_to_8086/module.h"
#include "wasm_to_8086/opcodes.h"
#include "wasm_to_8086/reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wasm_to_8086 {

enum class where : std::uint8_t {
    slot,     // stored in its slot
    reg,      // in DX:AX
    constant, // `value`, an i32
    local,    // the value of local `value`, which has not changed since
    pair,     // in CX:BX, only within one instruction's lowering
    flags,    // an i32 0 or 1 as the flags say: 1 if conditional jump `value` would jump;
              // only on top, and only until the next instruction
};

// The conditional jumps a comparison leaves its result for, in pairs of a
// jump and its inverse.
enum condition : std::uint32_t {
    if_zero,
    if_not_zero,
    if_below,
    if_not_below,
    if_above,
    if_not_above
};
inline condition inverse(condition c) {
    return static_cast<condition>(c ^ 1u);
}
const char* jump_name(condition c);

struct operand {
    value_type type = value_type::i32;
    where at = where::slot;
    std::uint32_t value = 0;
};

struct block {
    std::uint8_t kind = 0; // 02h block, 03h loop, 04h if, 0 the function's body
    bool has_result = false;
    value_type result = value_type::i32;
    std::size_t height = 0;  // the operand stack's height at entry
    std::uint32_t label = 0; // a loop's start, else the end
    std::uint32_t else_label = 0;
    bool else_seen = false;
    bool dead = false; // the rest of the block cannot be reached
};

struct function_context {
    const module* m = nullptr;
    program* p = nullptr;
    diagnostic* error = nullptr;
    std::uint32_t index = 0;
    const function_type* type = nullptr;
    std::string code;
    std::vector<operand> stack;
    std::vector<block> blocks;
    std::vector<value_type> local_types;
    std::vector<int> local_offsets;
    int locals_bytes = 0;
    std::size_t max_depth = 0;
    mutable std::size_t slots_used = 0; // slots the code reads or writes
    std::uint32_t dead_nesting = 0;     // blocks opened inside unreachable code
    // Per local: 1 + the most bytes past its value that an access has been
    // checked for since the local last changed (0: none), so that the next
    // access through it within that many needs no check.
    std::vector<std::uint32_t> checked;
    std::size_t instruction_at = 0;
    std::uint8_t next_opcode = 0; // the opcode after the one being lowered
    const char* instruction_name = "";
};

// Stands for "mov sp,bp" in a function's text until its frame is known.
inline constexpr const char* restore_sp = "\t;restore sp\n";

// A label other code jumps to: what was known about the locals is not.
void join(function_context& f, std::uint32_t number);

// Refuses the instruction being lowered, naming the function and it.
void refuse(function_context& f, const std::string& why);

// local.get n, i32.const k, i32.add or i32.sub, local.set n, lowered as one
// add or subtract in place; false if the instructions at `c` are not those.
bool lower_local_update(function_context& f, cursor& c, const instruction& get);

// Lowers function `index` (a defined one); false with the error set.
bool lower_function(const module& m, program& p, std::uint32_t index, diagnostic& error);

// The operand stack.
std::string memory_word(int offset);
int slot_offset(const function_context& f, std::size_t depth);
std::string word_of(const function_context& f, const operand& o, std::size_t depth, int word);
bool pop_checked(function_context& f, value_type type);
void push(function_context& f, operand o);
void store_in_slot(function_context& f, std::size_t depth);
void spill_register(function_context& f);
void flush(function_context& f);
void load_in_register(function_context& f, std::size_t depth);
void load_in_pair(function_context& f, std::size_t depth);
bool is_in_memory(const operand& o);
std::size_t top(const function_context& f);
void use_piece(const function_context& f, const char* name);
// Calls a run-time routine that takes slots at DS:SI and DS:DI: DS is the
// stack's segment for the call, the memory's again after it.
void call_on_slots(function_context& f, const char* routine);
// The top of the stack, an i32 in the flags, as 0 or 1 in DX:AX.
void flags_to_register(function_context& f);
// Replaces the `operands` on top by an i32 the flags hold.
void result_in_flags(function_context& f, std::size_t operands, condition c);

} // namespace wasm_to_8086
