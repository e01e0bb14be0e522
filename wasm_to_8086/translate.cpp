// SPDX-License-Identifier: MIT
#include "wasm_to_8086/translate.h"

#include "wasm_to_8086/emitter.h"
#include "wasm_to_8086/lowering.h"
#include "wasm_to_8086/reader.h"

#include <algorithm>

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

// The bytes of stack a call of each function can take, its callees'
// included, into `depths`; false if a chain of calls can come back to a
// function it started from. Functions are done callees first: each round
// takes those whose callees are all done.
bool stack_depths(const module& m, const program& p, std::vector<std::uint32_t>& depths) {
    // A DOS service: its return address and what DOS pushes on entry.
    constexpr std::uint32_t service = 64;
    // A run-time routine's return address and pushes.
    constexpr std::uint32_t routine = 32;
    const std::uint32_t count = function_count(m);
    auto resolved = [&](std::uint32_t f) { return p.same_as[f] != no_function ? p.same_as[f] : f; };
    depths.assign(count, 0);
    std::vector<bool> done(count, false);
    for (std::uint32_t f = 0; f < m.imports.size(); ++f) {
        depths[f] = service;
        done[f] = true;
    }
    for (std::uint32_t f = 0; f < count; ++f) {
        done[f] = done[f] || p.same_as[f] != no_function;
    }
    for (bool progress = true; progress;) {
        progress = false;
        for (std::uint32_t f = 0; f < count; ++f) {
            bool ready = !done[f];
            std::uint32_t below = routine;
            for (std::uint32_t callee : p.callees[f]) {
                const std::uint32_t g = resolved(callee);
                ready = ready && done[g];
                const auto arguments =
                    static_cast<std::uint32_t>(parameter_bytes(type_of_function(m, callee)));
                below = std::max(below, depths[g] + arguments);
            }
            if (ready) {
                depths[f] = 4 + static_cast<std::uint32_t>(p.frame_bytes[f]) + below;
                done[f] = true;
                progress = true;
            }
        }
    }
    for (std::uint32_t f = 0; f < count; ++f) {
        if (p.same_as[f] != no_function) {
            depths[f] = depths[p.same_as[f]];
        }
        if (!done[f] || (p.same_as[f] != no_function && !done[p.same_as[f]])) {
            return false;
        }
    }
    return true;
}

// The stack the program needs, with room for the interrupts that come on
// it, if no recursion or call_indirect can make it deeper; else 0.
std::uint32_t stack_needed(const module& m, const program& p) {
    if (p.calls_indirectly) {
        return 0;
    }
    std::vector<std::uint32_t> depths;
    if (!stack_depths(m, p, depths)) {
        return 0;
    }
    std::uint32_t deepest = depths[m.entry];
    if (m.start != no_function) {
        deepest = std::max(deepest, depths[m.start]);
    }
    return deepest + 512;
}

} // namespace

bool translate(const std::vector<std::uint8_t>& wasm, const options& o, std::string& nasm,
               diagnostic& error) {
    module m;
    if (!read_module(wasm, m, error) || !check_imports(m, error)) {
        return false;
    }
    program p;
    p.same_as.assign(function_count(m), no_function);
    p.frame_bytes.assign(function_count(m), 0);
    p.callees.assign(function_count(m), {});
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
    const std::uint32_t deepest = stack_needed(m, p);
    p.stack_known = deepest != 0;
    p.stack_bytes = o.stack_bytes != 0 ? o.stack_bytes : 16384;
    if (p.stack_known) {
        p.stack_bytes = o.stack_bytes > deepest ? o.stack_bytes : deepest;
    }
    nasm = write_program(m, p);
    return true;
}

} // namespace wasm_to_8086
