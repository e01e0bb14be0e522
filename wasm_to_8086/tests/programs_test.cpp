// SPDX-License-Identifier: MIT
// Programs translated for the 8086 and run on build/dosrun: their output is
// the host build's, byte for byte, and each trap stops the program with its
// message and ERRORLEVEL 255.
#include "module_bytes.h"
#include "process.h"
#include "wasm_to_8086/translate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#if !defined(NO_PROGRAMS)
namespace {

process::outcome on_dos(const char* cpu, const std::string& program, const std::string& input) {
    return process::run({DOSRUN, "--cpu", cpu, std::string(PROGRAMS) + "/" + program}, input,
                        process::input_kind::pipe, process::output_kind::pipe);
}

struct compared {
    const char* com;
    const char* host;
};

TEST(TranslatedPrograms, WriteWhatTheHostBuildWrites) {
    const compared programs[] = {{"operations.com", OPERATIONS_HOST},
                                 {"control.com", CONTROL_HOST},
                                 {"chain.com", CHAIN_HOST}};
    for (const compared& p : programs) {
        const process::outcome host = process::run({p.host}, "", process::input_kind::null_device,
                                                   process::output_kind::pipe);
        ASSERT_EQ(host.exit_status, 0) << p.host;
        ASSERT_GT(host.out.size(), 100U) << p.host;
        for (const char* cpu : {"8086", "386"}) {
            const process::outcome dos = on_dos(cpu, p.com, "");
            EXPECT_EQ(dos.exit_status, 0) << p.com << " on the " << cpu << ": " << dos.err;
            EXPECT_EQ(dos.err, "") << p.com << " on the " << cpu;
            // The first line that differs says which operation and operands.
            std::size_t at = 0;
            while (at < host.out.size() && at < dos.out.size() && host.out[at] == dos.out[at]) {
                ++at;
            }
            const std::size_t line =
                host.out.rfind('\n', at) == std::string::npos ? 0 : host.out.rfind('\n', at) + 1;
            EXPECT_EQ(dos.out.size(), host.out.size()) << p.com << " on the " << cpu;
            EXPECT_EQ(dos.out.substr(line, host.out.find('\n', at) - line),
                      host.out.substr(line, host.out.find('\n', at) - line))
                << p.com << " on the " << cpu;
        }
    }
}

struct trap {
    const char* input;
    const char* message;
};

TEST(TranslatedPrograms, EachTrapStopsWithItsMessage) {
    const trap traps[] = {
        {"a", "integer divide by zero in (anonymous namespace)::divide(int, int)"},
        {"b", "integer overflow in (anonymous namespace)::divide(int, int)"},
        {"c", "integer divide by zero in (anonymous namespace)::remainder(int, int)"},
        {"d", "integer divide by zero in (anonymous namespace)::divide64(long long, long long)"},
        {"e", "integer overflow in (anonymous namespace)::divide64(long long, long long)"},
        {"f", "unreachable in _start"},
        {"g", "out of bounds memory access in _start"},
        {"h", "out of bounds memory access in _start"},
        {"i", "out of bounds memory access in _start"},
        {"j", "indirect call type mismatch in _start"},
        {"k", "undefined element in _start"},
        {"l", "call stack exhausted in (anonymous namespace)::deep(int)"},
        {"n", "out of bounds memory access in (anonymous namespace)::dos_write(char const*, int)"},
        {"m", "out of bounds memory access in (anonymous namespace)::read_twice(int volatile*, "
              "unsigned int)"},
    };
    for (const trap& t : traps) {
        const process::outcome dos = on_dos("8086", "traps.com", t.input);
        EXPECT_EQ(dos.exit_status, 255) << t.input;
        EXPECT_EQ(dos.err, std::string("wasm trap: ") + t.message + "\r\n") << t.input;
        EXPECT_EQ(dos.out, "") << t.input;
    }
    // The last byte and the last word of the memory are inside it.
    const process::outcome inside = on_dos("8086", "traps.com", "z");
    EXPECT_EQ(inside.exit_status, 7) << inside.err;
    EXPECT_EQ(inside.err, "");
}

// Bodies made byte by byte for orders of instructions clang may not make,
// each giving its result as the ERRORLEVEL.
struct made {
    const char* what;
    module_bytes::bytes body;
    int status;
};

TEST(TranslatedPrograms, MadeByHandGiveTheirResults) {
    const made cases[] = {
        {"a comparison kept in the flags across an add to a local",
         {0x01, 0x01, 0x7F, 0x41, 0x05, 0x21, 0x00, 0x41, 0x01, 0x41, 0x02, 0x48, 0x20, 0x00, 0x41,
          0x01, 0x6A, 0x21, 0x00, 0x04, 0x7F, 0x20, 0x00, 0x05, 0x41, 0xE4, 0x00, 0x0B, 0x0B},
         6},
        // local 0 = INDEX; block (result i32) block (result i32) i32.const 5 i32.const 7
        // local.get 0 br_table [0] default 1 end i32.const 3 i32.add end: the 7 goes down
        // a slot on its way out.
        {"br_table's default with its value",
         {0x01, 0x01, 0x7F, 0x41, 0x01, 0x21, 0x00, 0x02, 0x7F, 0x02, 0x7F, 0x41, 0x05, 0x41,
          0x07, 0x20, 0x00, 0x0E, 0x01, 0x00, 0x01, 0x0B, 0x41, 0x03, 0x6A, 0x0B, 0x0B},
         7},
        {"br_table's first label with its value",
         {0x01, 0x01, 0x7F, 0x41, 0x00, 0x21, 0x00, 0x02, 0x7F, 0x02, 0x7F, 0x41, 0x05, 0x41,
          0x07, 0x20, 0x00, 0x0E, 0x01, 0x00, 0x01, 0x0B, 0x41, 0x03, 0x6A, 0x0B, 0x0B},
         10},
        {"select of a constant condition",
         {0x00, 0x41, 0x04, 0x41, 0x09, 0x41, 0x00, 0x1B, 0x0B},
         9},
        // memory.grow(0) * 10 + memory.grow(1) + memory.size * 3: 10 - 1 + 3.
        {"memory.grow and memory.size",
         {0x00, 0x41, 0x00, 0x40, 0x00, 0x41, 0x0A, 0x6C, 0x41, 0x01,
          0x40, 0x00, 0x6A, 0x3F, 0x00, 0x41, 0x03, 0x6C, 0x6A, 0x0B},
         12},
        {"i32.eqz of a comparison",
         {0x00, 0x41, 0x03, 0x41, 0x03, 0x46, 0x45, 0x04, 0x7F, 0x41, 0x01, 0x05, 0x41, 0x02, 0x0B,
          0x0B},
         2},
        // local 0 = 6; local 0 + 1, then (local 0 & 1) == 0 in the flags, and their sum: the
        // sum in DX:AX is stored before the flags become a 1 there.
        {"an i32.and's test over a value in registers",
         {0x01, 0x01, 0x7F, 0x41, 0x06, 0x21, 0x00, 0x20, 0x00, 0x41,
          0x01, 0x6A, 0x20, 0x00, 0x41, 0x01, 0x71, 0x45, 0x6A, 0x0B},
         8},
    };
    for (const made& m : cases) {
        module_bytes::parts p;
        p.body = m.body;
        std::string nasm;
        wasm_to_8086::diagnostic error;
        ASSERT_TRUE(wasm_to_8086::translate(module_bytes::module_of(p), {}, nasm, error))
            << m.what << ": " << error.message;
        const std::string source = process::temp_file(nasm);
        const std::string program = source + ".com";
        const process::outcome assembled =
            process::run({NASM, "-f", "bin", "-o", program, source}, "",
                         process::input_kind::null_device, process::output_kind::pipe);
        EXPECT_EQ(assembled.exit_status, 0) << m.what << ": " << assembled.err;
        const process::outcome run =
            process::run({DOSRUN, "--cpu", "8086", program}, "", process::input_kind::null_device,
                         process::output_kind::pipe);
        EXPECT_EQ(run.exit_status, m.status) << m.what << ": " << run.err;
        (void)std::remove(program.c_str());
        (void)std::remove(source.c_str());
    }
}

} // namespace
#endif
