// SPDX-License-Identifier: MIT
#include "wasm_to_8086/translate.h"

#include "wasm_to_8086/emitter.h"
#include "wasm_to_8086/lowering.h"
#include "wasm_to_8086/reader.h"

namespace wasm_to_8086 {

bool translate(const std::vector<std::uint8_t>& wasm, const options& o, std::string& nasm,
               diagnostic& error) {
    module m;
    if (!read_module(wasm, m, error) || !check_imports(m, error)) {
        return false;
    }
    program p;
    p.stack_bytes = o.stack_bytes;
    for (std::uint32_t i = static_cast<std::uint32_t>(m.imports.size()); i < function_count(m);
         ++i) {
        if (!lower_function(m, p, i, error)) {
            return false;
        }
    }
    nasm = write_program(m, p);
    return true;
}

} // namespace wasm_to_8086
