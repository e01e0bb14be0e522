// SPDX-License-Identifier: MIT
// Modules the translator must refuse, each made here byte by byte, and the
// message that says what and where.
#include "module_bytes.h"
#include "wasm_to_8086/translate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace module_bytes;

struct refusal {
    const char* what;
    parts module;
    std::vector<std::string> message; // each must be in the message
};

parts with_body(bytes body) {
    parts p;
    p.body = std::move(body);
    return p;
}

std::vector<refusal> refusals() {
    std::vector<refusal> list;
    list.push_back({"floating point",
                    with_body({0x00, 0x43, 0, 0, 0, 0, 0x1A, 0x41, 0, 0x0B}),
                    {"function work: f32.const", "floating point is not translated"}});
    list.push_back({"a vector instruction",
                    with_body({0x00, 0xFD, 0x0C, 0x0B}),
                    {"function work:", "vectors are not translated"}});
    list.push_back({"an unknown opcode",
                    with_body({0x00, 0xFF, 0x0B}),
                    {"function work:", "unknown opcode FFh"}});
    list.push_back({"an operand of the wrong type",
                    with_body({0x00, 0x42, 0x00, 0x45, 0x0B}),
                    {"function work: i32.eqz", "an i32 operand expected"}});
    list.push_back({"a block that leaves a value it does not declare",
                    with_body({0x00, 0x02, 0x40, 0x41, 0x01, 0x0B, 0x41, 0x00, 0x0B}),
                    {"function work: end", "height at the block's end"}});
    list.push_back({"a function whose result is missing",
                    with_body({0x00, 0x0B}),
                    {"function work: end", "height at the block's end"}});
    list.push_back({"a branch to a label that is not there",
                    with_body({0x00, 0x0C, 0x05, 0x0B}),
                    {"function work: br", "label that does not exist"}});
    list.push_back({"a local that is not there",
                    with_body({0x00, 0x20, 0x09, 0x0B}),
                    {"function work: local.get", "local index out of range"}});
    list.push_back({"a call of a function that is not there",
                    with_body({0x00, 0x10, 0x07, 0x0B}),
                    {"function work: call", "does not exist"}});
    list.push_back({"an add with one operand",
                    with_body({0x00, 0x41, 0x01, 0x6A, 0x0B}),
                    {"function work: i32.add", "two i32 operands expected"}});
    list.push_back(
        {"passive data",
         with_body({0x00, 0x41, 0, 0x41, 0, 0x41, 0, 0xFC, 0x08, 0x00, 0x00, 0x41, 0x00, 0x0B}),
         {"function work: memory.init", "passive data segments"}});
    list.push_back({"an alignment beyond the access",
                    with_body({0x00, 0x41, 0x00, 0x28, 0x03, 0x00, 0x0B}),
                    {"function work: i32.load", "alignment larger than the access"}});
    list.push_back({"an else without an if",
                    with_body({0x00, 0x02, 0x40, 0x05, 0x0B, 0x41, 0x00, 0x0B}),
                    {"function work: else", "else without its if"}});
    list.push_back({"a frame too large for the 8086 stack",
                    with_body({0x01, 0xC0, 0x10, 0x7E, 0x41, 0x00, 0x0B}),
                    {"function work: its frame", "do not fit the 8086 stack"}});
    list.push_back({"a body without its last end",
                    with_body({0x00, 0x41, 0x00, 0x01}),
                    {"function body does not end with end"}});
    {
        parts p;
        p.imports = {0x01, 0x03, 'e', 'n', 'v', 0x06, 'm', 'e', 'm', 's', 'e', 't', 0x00, 0x00};
        list.push_back(
            {"an import other than the DOS services", p, {"import env.memset: not a DOS service"}});
    }
    {
        parts p;
        p.imports = {0x01, 0x03, 'd', 'o', 's', 0x04, 'p', 'u', 't', 'c', 0x00, 0x00};
        list.push_back({"a DOS service of another type",
                        p,
                        {"import dos.putc: its type differs from the service's"}});
    }
    {
        parts p;
        p.memory = {0x01, 0x00, 0x02};
        list.push_back({"a memory of two pages", p, {"a memory of 2 pages does not fit"}});
    }
    {
        parts p;
        p.data = {0x01, 0x00, 0x41, 0xFA, 0xFF, 0x03, 0x0B, 0x0A, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        list.push_back({"a data segment past the memory's end",
                        p,
                        {"data segment 0 does not fit in the memory"}});
    }
    {
        parts p;
        p.export_start = false;
        list.push_back({"no entry", p, {"no exported function _start"}});
    }
    {
        parts p;
        p.swap_memory_and_table = true;
        list.push_back({"sections out of order", p, {"section 4 out of order or repeated"}});
    }
    {
        parts p;
        p.types = {0x01, 0x60, 0x01, 0x7C, 0x01, 0x7F};
        list.push_back({"a parameter of type f64", p, {"floating point is not translated"}});
    }
    {
        parts p;
        p.types = {0x01, 0x60, 0x00, 0x02, 0x7F, 0x7F};
        list.push_back({"two results", p, {"type 0: more than one result is not translated"}});
    }
    return list;
}

TEST(Refusals, EachIsAnErrorThatSaysWhatAndWhere) {
    for (const refusal& r : refusals()) {
        std::string nasm;
        wasm_to_8086::diagnostic error;
        EXPECT_FALSE(wasm_to_8086::translate(module_of(r.module), {}, nasm, error)) << r.what;
        for (const std::string& part : r.message) {
            EXPECT_NE(error.message.find(part), std::string::npos)
                << r.what << ": \"" << error.message << "\" lacks \"" << part << "\"";
        }
    }
}

TEST(Refusals, TheModuleTheyAreMadeFromTranslates) {
    std::string nasm;
    wasm_to_8086::diagnostic error;
    EXPECT_TRUE(wasm_to_8086::translate(module_of(parts{}), {}, nasm, error)) << error.message;
    EXPECT_NE(nasm.find("cpu 8086"), std::string::npos);
}

TEST(Refusals, ABadHeaderOrATruncatedModule) {
    const bytes whole = module_of(parts{});
    const std::vector<std::pair<bytes, std::string>> cases = {
        {bytes(whole.begin(), whole.begin() + 7), "unexpected end of the module"},
        {bytes{0x00, 0x61, 0x73, 0x6D, 0x02, 0x00, 0x00, 0x00}, "not a wasm module of version 1"},
        {bytes(whole.begin(), whole.end() - 3), "section 0 runs past the module"},
    };
    for (const auto& [module, message] : cases) {
        std::string nasm;
        wasm_to_8086::diagnostic error;
        EXPECT_FALSE(wasm_to_8086::translate(module, {}, nasm, error));
        EXPECT_NE(error.message.find(message), std::string::npos) << error.message;
    }
}

} // namespace
