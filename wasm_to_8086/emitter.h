// SPDX-License-Identifier: MIT
// The emitter: nasm source text. The lowering writes instructions through
// `emit` and `label`; `write_program` puts the functions, the run-time
// pieces they use and the module's data together into one .asm file.
#pragma once

#include "wasm_to_8086/module.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace wasm_to_8086 {

// What the whole program shares while its functions are lowered.
struct program {
    std::uint32_t labels = 0;      // the next free label number
    std::set<std::string> pieces;  // run-time pieces the code calls
    std::set<std::uint32_t> words; // the constant words that calls push
    // For the stack's size: each function's frame and the functions it calls.
    std::vector<int> frame_bytes;
    std::vector<std::vector<std::uint32_t>> callees;
    bool calls_indirectly = false;
    bool stack_known = false;           // no call can pass the stack, so none checks
    std::vector<std::string> functions; // nasm text of each defined function
    std::uint32_t stack_bytes = 16384;  // the 8086 stack, below the linear memory
    std::vector<std::uint32_t> same_as; // per function: the one it only calls, or no_function
};

// One instruction line, printf-style, into `text`.
void emit(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void label(std::string& text, std::uint32_t number);
std::string label_name(std::uint32_t number);
// `prefix` and a decimal number: a name such as g3 or f12.
std::string numbered(const char* prefix, std::uint64_t number);
std::uint32_t new_label(program& p);

// The run-time pieces: each a named part of runtime/*.asm, with the pieces
// it needs in turn.
struct runtime_piece {
    std::string name;
    std::vector<std::string> needs;
    std::string text;
};
const std::vector<runtime_piece>& runtime_pieces();

// False with `error` set if an import is not one of the DOS services or has
// another type than the service's.
bool check_imports(const module& m, diagnostic& error);

// The whole nasm source, the functions lowered already.
std::string write_program(const module& m, const program& p);

// The run-time's source files, embedded by the build (runtime_text.cpp).
extern const char* const runtime_files[];
extern const std::size_t runtime_file_count;

} // namespace wasm_to_8086
