// SPDX-License-Identifier: MIT
#include "wasm_to_8086/translate.h"

#include "wasm_to_8086/emitter.h"
#include "wasm_to_8086/lowering.h"
#include "wasm_to_8086/reader.h"

namespace wasm_to_8086 {
namespace {

// The function that function `index` hands its parameters to, unchanged,
// and whose result it returns, if its body does no more than that.
std::uint32_t only_calls(const module& m, std::uint32_t index) {
    const function_body& f = m.functions[index - m.imports.size()];
    const function_type& t = m.types[f.type];
    if (!f.locals.empty() || t.params.size() > 100) {
        return no_function;
    }
    std::size_t at = f.code_begin;
    for (std::size_t k = 0; k < t.params.size(); ++k, at += 2) {
        if (at + 1 >= f.code_end || m.bytes[at] != 0x20 || m.bytes[at + 1] != k) {
            return no_function;
        }
    }
    if (at + 2 >= f.code_end || m.bytes[at] != 0x10) {
        return no_function;
    }
    diagnostic ignored;
    cursor c{&m.bytes, at + 1, f.code_end - 1, &ignored};
    const std::uint32_t callee = read_u32(c);
    if (failed(ignored) || c.pos != c.end || callee >= function_count(m) || callee == index) {
        return no_function;
    }
    const function_type& u = type_of_function(m, callee);
    return u.params == t.params && u.results == t.results ? callee : no_function;
}

} // namespace

bool translate(const std::vector<std::uint8_t>& wasm, const options& o, std::string& nasm,
               diagnostic& error) {
    module m;
    if (!read_module(wasm, m, error) || !check_imports(m, error)) {
        return false;
    }
    program p;
    p.stack_bytes = o.stack_bytes;
    p.same_as.assign(function_count(m), no_function);
    const auto first = static_cast<std::uint32_t>(m.imports.size());
    for (std::uint32_t i = first; i < function_count(m); ++i) {
        p.same_as[i] = only_calls(m, i);
    }
    // Through a chain of them to its end, if it has one.
    for (std::uint32_t i = first; i < function_count(m); ++i) {
        std::uint32_t to = p.same_as[i];
        for (std::uint32_t steps = 0; to != no_function && p.same_as[to] != no_function; ++steps) {
            to = steps < function_count(m) ? p.same_as[to] : no_function;
        }
        p.same_as[i] = to;
    }
    for (std::uint32_t i = first; i < function_count(m); ++i) {
        if (p.same_as[i] == no_function && !lower_function(m, p, i, error)) {
            return false;
        }
    }
    nasm = write_program(m, p);
    return true;
}

} // namespace wasm_to_8086
