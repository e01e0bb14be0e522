// SPDX-License-Identifier: MIT
// wasm_to_8086 [--stack BYTES] IN.wasm OUT.asm
//
// Translates a wasm module into nasm source for an 8086 .COM program;
// `nasm -f bin -o OUT.COM OUT.asm` assembles it. A module it cannot
// translate is an error on standard error, naming the function and the
// instruction, with exit status 1. --stack sets the 8086 stack's bytes;
// without it the stack is as deep as the call graph needs, or 16 KiB where
// recursion or call_indirect leave that open.
#include "wasm_to_8086/translate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

int usage() {
    (void)std::fputs("usage: wasm_to_8086 [--stack BYTES] IN.wasm OUT.asm\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    wasm_to_8086::options o;
    int arg = 1;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--stack") == 0) {
        char* end = nullptr;
        const unsigned long bytes = std::strtoul(argv[arg + 1], &end, 10);
        if (*end != '\0' || bytes < 1024 || bytes > 49152) {
            (void)std::fputs("wasm_to_8086: --stack takes 1024 to 49152 bytes\n", stderr);
            return 2;
        }
        o.stack_bytes = static_cast<std::uint32_t>(bytes);
        arg += 2;
    }
    if (argc - arg != 2) {
        return usage();
    }
    std::ifstream in(argv[arg], std::ios::binary);
    if (!in) {
        (void)std::fprintf(stderr, "wasm_to_8086: cannot read %s\n", argv[arg]);
        return 1;
    }
    const std::vector<std::uint8_t> wasm((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    std::string nasm;
    wasm_to_8086::diagnostic error;
    if (!wasm_to_8086::translate(wasm, o, nasm, error)) {
        (void)std::fprintf(stderr, "wasm_to_8086: %s: %s\n", argv[arg], error.message.c_str());
        return 1;
    }
    std::ofstream out(argv[arg + 1], std::ios::binary);
    out << nasm;
    out.close();
    if (!out) {
        (void)std::fprintf(stderr, "wasm_to_8086: cannot write %s\n", argv[arg + 1]);
        return 1;
    }
    return 0;
}
