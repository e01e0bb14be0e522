// SPDX-License-Identifier: MIT
// Runs the cases of a single-step corpus captured from a real 8086 (or,
// with the argument 286, from a real 80286 in real mode) on that model and
// counts those whose registers, FLAGS (less the flags the corpus gives as
// undefined for the opcode) and memory come out as the chip left them.
// Reads the files convert.py writes; names the cases that differ, a few of
// each file (all of them with -v).
#include "machine/cpu/cpu.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace machine;
using namespace machine::cpu;

namespace {

constexpr const char* names[14] = {"ax", "bx", "cx", "dx", "cs", "ss", "ds",
                                   "es", "sp", "bp", "si", "di", "ip", "flags"};

struct snapshot {
    long regs[14];
    std::vector<std::pair<u32, u32>> ram;
};

bool read_snapshot(std::istringstream& in, snapshot& s) {
    std::string tag;
    in >> tag;
    for (long& r : s.regs)
        in >> r;
    size_t n = 0;
    in >> n;
    s.ram.resize(n);
    for (auto& [a, v] : s.ram)
        in >> a >> v;
    return bool(in);
}

void load(state& s, const long* r, model kind) {
    reset(s, kind);
    const reg order[4] = {eax, ebx, ecx, edx};
    for (int i = 0; i < 4; ++i)
        s.r[order[i]] = u32(r[i]);
    s.seg[cs] = u16(r[4]);
    s.seg[ss] = u16(r[5]);
    s.seg[ds] = u16(r[6]);
    s.seg[es] = u16(r[7]);
    s.r[esp] = u32(r[8]);
    s.r[ebp] = u32(r[9]);
    s.r[esi] = u32(r[10]);
    s.r[edi] = u32(r[11]);
    s.ip = u32(r[12]);
    // The 80286 in real mode keeps IOPL and NT clear and bit 15 reads 0.
    s.flags = kind == model::i286 ? (u32(r[13]) & 0x0FD5) | 2 : u32(r[13]);
}

void store(const state& s, long* r) {
    const long v[14] = {s.r[eax],  s.r[ebx], s.r[ecx], s.r[edx], s.seg[cs], s.seg[ss], s.seg[ds],
                        s.seg[es], s.r[esp], s.r[ebp], s.r[esi], s.r[edi],  s.ip,      s.flags};
    std::memcpy(r, v, sizeof v);
}

// A repeated string instruction runs round by round: step until it is done.
// (INS and OUTS, 6C to 6F, are string instructions from the 80186 on.)
bool repeated_string(const std::vector<u8>& bytes, model kind) {
    bool rep = false;
    for (u8 b : bytes) {
        if (b == 0xF2 || b == 0xF3) {
            rep = true;
        } else if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF1) {
        } else {
            return rep && ((b >= 0xA4 && b <= 0xA7) || (b >= 0xAA && b <= 0xAF) ||
                           (kind != model::i8086 && b >= 0x6C && b <= 0x6F));
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    auto m = std::make_unique<memory>();
    std::memset(m->bytes, 0, sizeof m->bytes);
    m->rom_start = address_space;
    long all = 0, all_passed = 0;
    int shown_per_file = 3;
    model kind = model::i8086;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-v") {
            shown_per_file = 1000000;
        } else if (arg == "286") {
            kind = model::i286;
        }
    }
    // The 80286 set has 16 MiB: a case that reaches past the 1 MiB this
    // machine has (FFFF:0010 and up, with the A20 line on) is counted apart.
    long beyond = 0;
    std::string line;
    std::string file;
    long masks[8] = {};
    long count = 0, passed = 0;
    int shown = 0;
    auto close_file = [&] {
        if (!file.empty()) {
            std::printf("%-6s %5ld of %5ld\n", file.c_str(), passed, count);
            all += count;
            all_passed += passed;
        }
    };
    std::string name, hex, idx;
    snapshot initial, final;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        if (line[0] == 'M') {
            close_file();
            std::string tag;
            in >> tag >> file;
            for (long& k : masks)
                in >> k;
            count = passed = 0;
            shown = 0;
            continue;
        }
        if (line[0] == 'T') {
            std::string tag;
            in >> tag >> idx >> hex >> name;
            continue;
        }
        if (line[0] == 'I') {
            read_snapshot(in, initial);
            continue;
        }
        read_snapshot(in, final);
        std::vector<u8> bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(u8(std::stoi(hex.substr(i, 2), nullptr, 16)));
        // The reg field of the ModRM byte picks the mask where it varies.
        size_t at = 0;
        while (at < bytes.size() &&
               (bytes[at] == 0x26 || bytes[at] == 0x2E || bytes[at] == 0x36 || bytes[at] == 0x3E ||
                bytes[at] == 0xF0 || bytes[at] == 0xF1 || bytes[at] == 0xF2 || bytes[at] == 0xF3))
            ++at;
        long mask = masks[at + 1 < bytes.size() ? (bytes[at + 1] >> 3) & 7 : 0];
        bool outside = false;
        for (auto [a, v] : initial.ram)
            outside |= a >= address_space;
        for (auto [a, v] : final.ram)
            outside |= a >= address_space;
        if (outside) {
            ++beyond;
            continue;
        }
        state s{};
        load(s, initial.regs, kind);
        for (auto [a, v] : initial.ram)
            m->bytes[a] = u8(v);
        step(s, *m);
        if (repeated_string(bytes, kind)) {
            for (int i = 0;
                 i < 0x20000 && s.ip == u32(initial.regs[12]) && s.seg[cs] == u16(initial.regs[4]);
                 ++i)
                step(s, *m);
        }
        // Each case of the 80286 set ends with a HLT after the instruction
        // (or at the first fetch after a jump): IP is one past it.
        if (kind == model::i286 && !s.halted) {
            s.ip = (s.ip + 1) & 0xFFFF;
        }
        long got[14];
        store(s, got);
        std::string why;
        for (int i = 0; i < 14; ++i) {
            long want = final.regs[i] < 0 ? initial.regs[i] : final.regs[i];
            long k = i == 13 ? mask : 0xFFFF;
            if (((got[i] ^ want) & k) != 0) {
                char b[80];
                std::snprintf(b, sizeof b, " %s %04lX want %04lX", names[i], got[i], want);
                why += b;
            }
        }
        // A divide error pushes FLAGS as the divide left them: the flags
        // undefined there are undefined in the pushed image too.
        long want_sp = final.regs[8] < 0 ? initial.regs[8] : final.regs[8];
        long want_ss = final.regs[5] < 0 ? initial.regs[5] : final.regs[5];
        bool divide =
            at < bytes.size() && (bytes[at] == 0xF6 || bytes[at] == 0xF7 || bytes[at] == 0xD4);
        u32 pushed_flags = u32(want_ss * 16 + ((want_sp + 4) & 0xFFFF)) & (address_space - 1);
        bool pushed = divide && want_sp == ((initial.regs[8] - 6) & 0xFFFF);
        for (auto [a, v] : final.ram) {
            u32 k = 0xFF;
            if (pushed && a == pushed_flags) {
                k = u32(mask) & 0xFF;
            } else if (pushed && a == ((pushed_flags + 1) & (address_space - 1))) {
                k = u32(mask) >> 8;
            }
            if (((m->bytes[a] ^ v) & k) != 0) {
                char b[80];
                std::snprintf(b, sizeof b, " [%05X] %02X want %02X", a, m->bytes[a], v);
                why += b;
            }
        }
        ++count;
        if (why.empty()) {
            ++passed;
        } else if (shown++ < shown_per_file) {
            std::printf("  %s #%s %s %s:%s\n", file.c_str(), idx.c_str(), hex.c_str(), name.c_str(),
                        why.c_str());
        }
        for (auto [a, v] : initial.ram)
            m->bytes[a] = 0;
        for (auto [a, v] : final.ram)
            m->bytes[a] = 0;
    }
    close_file();
    if (beyond != 0) {
        std::printf("beyond 1 MiB, not run: %ld\n", beyond);
    }
    std::printf("all    %ld of %ld\n", all_passed, all);
    return all_passed == all ? 0 : 1;
}
