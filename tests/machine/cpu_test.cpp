// SPDX-License-Identifier: MIT
// The processor instruction by instruction: bytes at CS:IP, a step, and the
// registers, flags and memory it leaves, on each model.
#include "machine/cpu/cpu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace machine;
using namespace machine::cpu;

constexpr u32 code_seg = 0x1000, code_ip = 0x0100;
constexpr u32 stack_seg = 0x2000, stack_top = 0x1000;
constexpr u32 data_seg = 0x3000;
constexpr u32 status = carry | parity | adjust | zero | sign | overflow;
constexpr u32 C = carry, P = parity, A = adjust, Z = zero, S = sign, O = overflow;

const char* name(model k) {
    constexpr const char* names[] = {"8086", "80186", "80286", "80386"};
    return names[int(k)];
}

// A machine with code at 1000:0100, the stack at 2000:1000, DS = ES = 3000
// and every interrupt vector n pointing at F000:n, as the DOS layer's hooks
// do, so that the vector an instruction went through is plain from CS:IP.
struct machine_fixture : ::testing::Test {
    std::unique_ptr<memory> m = std::make_unique<memory>();
    state s{};

    void load(model kind, const std::vector<u8>& code) {
        std::memset(m->bytes, 0, sizeof m->bytes);
        m->rom_start = 0xF0000;
        for (u32 v = 0; v < 256; ++v) {
            m->bytes[v * 4] = u8(v);
            m->bytes[v * 4 + 3] = 0xF0;
        }
        reset(s, kind);
        s.seg[cs] = code_seg;
        s.ip = code_ip;
        s.seg[ss] = stack_seg;
        s.r[esp] = stack_top;
        s.seg[ds] = s.seg[es] = data_seg;
        u32 a = code_seg * 16 + code_ip;
        for (u8 b : code)
            m->bytes[a++] = b;
    }
    u8& at(u32 seg, u32 off) { return m->bytes[(seg * 16 + off) & 0xFFFFF]; }
    u32 word(u32 seg, u32 off) { return at(seg, off) | u32(at(seg, off + 1)) << 8; }
    void poke(u32 seg, u32 off, u32 v, u32 size) {
        for (u32 i = 0; i < size; ++i)
            at(seg, off + i) = u8(v >> (8 * i));
    }
    u32 stack_word(u32 i) { return word(s.seg[ss], (s.r[esp] & 0xFFFF) + 2 * i); }

    // The step went through vector v, and the pushed IP is `ip`.
    void expect_vector(u32 v, u32 ip) {
        EXPECT_EQ(s.seg[cs], 0xF000) << "vector " << v;
        EXPECT_EQ(s.ip, v) << "vector " << v;
        EXPECT_EQ(stack_word(0), ip) << "pushed IP, vector " << v;
        EXPECT_EQ(stack_word(1), code_seg) << "pushed CS, vector " << v;
    }
    void expect_no_fault() { EXPECT_EQ(s.seg[cs], code_seg) << "went through a vector: " << s.ip; }
    void run(u32 steps) {
        for (u32 i = 0; i < steps && step(s, *m); ++i) {
        }
    }
    // Steps until CS:IP leaves the instruction it is on: all the rounds of a
    // repeated string instruction.
    void finish() {
        const u32 ip = s.ip, seg = s.seg[cs];
        for (u32 i = 0; i <= 0x10000 && s.ip == ip && s.seg[cs] == seg; ++i)
            step(s, *m);
    }
};

// ---- the flag routines, through ADD..CMP AL/AX/EAX, imm ----

struct alu_case {
    u32 op; // 0 ADD 1 OR 2 ADC 3 SBB 4 AND 5 SUB 6 XOR 7 CMP
    u32 size;
    u32 a, b;
    bool carry_in;
    u32 result;
    u32 flags;
};

class alu_flags : public machine_fixture, public ::testing::WithParamInterface<alu_case> {};

TEST_P(alu_flags, result_and_every_status_flag) {
    const alu_case& t = GetParam();
    u8 op = u8(t.op << 3 | (t.size == 1 ? 4 : 5));
    std::vector<u8> code;
    if (t.size == 4)
        code.push_back(0x66);
    code.push_back(op);
    for (u32 i = 0; i < t.size; ++i)
        code.push_back(u8(t.b >> (8 * i)));
    load(model::i386, {});
    std::memcpy(&at(code_seg, code_ip), code.data(), code.size());
    s.r[eax] = t.a;
    s.flags = 0x2 | (t.carry_in ? C : 0);
    step(s, *m);
    u32 mask = t.size == 4 ? 0xFFFFFFFF : (1u << (8 * t.size)) - 1;
    EXPECT_EQ(s.r[eax] & mask, t.op == 7 ? t.a : t.result);
    EXPECT_EQ(s.flags & status, t.flags) << std::hex << "flags " << s.flags;
}

INSTANTIATE_TEST_SUITE_P(
    edges, alu_flags,
    ::testing::Values(
        alu_case{0, 1, 0xFF, 0x01, false, 0x00, C | P | A | Z},       // carry out, wraps to zero
        alu_case{0, 1, 0x7F, 0x01, false, 0x80, S | O | A},           // signed overflow
        alu_case{0, 1, 0x80, 0x80, false, 0x00, C | Z | P | O},       // both negative
        alu_case{0, 2, 0x7FFF, 0x0001, false, 0x8000, S | O | A | P}, // word overflow
        alu_case{2, 1, 0xFF, 0x00, true, 0x00, C | Z | P | A},        // ADC: the carry alone
        alu_case{2, 2, 0x7FFF, 0x0000, true, 0x8000, S | O | A | P},
        alu_case{5, 1, 0x00, 0x01, false, 0xFF, C | S | A | P},  // borrow
        alu_case{5, 1, 0x80, 0x01, false, 0x7F, O | A},          // signed overflow down
        alu_case{5, 1, 0x10, 0x01, false, 0x0F, A | P},          // half borrow only
        alu_case{3, 1, 0x00, 0x00, true, 0xFF, C | S | A | P},   // SBB: the borrow alone
        alu_case{3, 2, 0x8000, 0x0000, true, 0x7FFF, O | A | P}, //
        alu_case{7, 1, 0x05, 0x05, false, 0, Z | P},             // CMP keeps AL
        alu_case{7, 4, 0x80000000, 1, false, 0, O | A | P},      // 32-bit overflow
        alu_case{0, 4, 0xFFFFFFFF, 1, false, 0, C | Z | P | A},  // 32-bit carry
        alu_case{3, 4, 0, 0xFFFFFFFF, true, 0, C | Z | P | A},   // 32-bit SBB
        alu_case{4, 1, 0xF0, 0x0F, true, 0x00, Z | P},           // AND clears CF
        alu_case{1, 2, 0x8000, 0x0001, true, 0x8001, S},         // OR: sign, odd parity
        alu_case{6, 1, 0xFF, 0xFE, false, 0x01, 0}));            // XOR

// INC and DEC leave CF as it was; the rest as ADD and SUB of 1.
TEST_F(machine_fixture, inc_and_dec_keep_carry) {
    struct {
        u8 op;
        u32 ax, flags_in, ax_out, flags_out;
    } cases[] = {
        {0x40, 0x7FFF, C, 0x8000, C | S | O | A | P}, // INC AX
        {0x40, 0xFFFF, 0, 0x0000, Z | A | P},
        {0x48, 0x8000, 0, 0x7FFF, O | A | P}, // DEC AX
        {0x48, 0x0001, C, 0x0000, C | Z | P},
    };
    for (auto& t : cases) {
        load(model::i8086, {t.op});
        s.r[eax] = t.ax;
        s.flags = 0xF002 | t.flags_in;
        step(s, *m);
        EXPECT_EQ(s.r[eax], t.ax_out);
        EXPECT_EQ(s.flags & status, t.flags_out) << std::hex << int(t.op) << " " << t.ax;
    }
}

// ---- shifts and rotates ----

struct shift_case {
    model kind;
    u8 modrm; // D2 (by CL) on AL: C0 ROL C8 ROR D0 RCL D8 RCR E0 SHL E8 SHR F8 SAR
    u32 al, cl;
    bool carry_in;
    u32 al_out;
    u32 flags_out; // CF and OF, and SF ZF PF for the shifts
};

class shifts : public machine_fixture, public ::testing::WithParamInterface<shift_case> {};

TEST_P(shifts, by_cl) {
    const shift_case& t = GetParam();
    load(t.kind, {0xD2, t.modrm});
    s.r[eax] = t.al;
    s.r[ecx] = t.cl;
    s.flags |= t.carry_in ? C : 0;
    step(s, *m);
    EXPECT_EQ(s.r[eax] & 0xFF, t.al_out);
    // OF is defined for a count of 1 only.
    u32 which = t.modrm < 0xE0 ? C | O : C | O | S | Z | P;
    if (t.cl != 1)
        which &= ~O;
    EXPECT_EQ(s.flags & which, t.flags_out) << std::hex << "flags " << s.flags;
}

INSTANTIATE_TEST_SUITE_P(
    counts, shifts,
    ::testing::Values(
        shift_case{model::i386, 0xE0, 0x81, 1, false, 0x02, C | O}, // SHL: out of the top
        shift_case{model::i386, 0xE0, 0x40, 1, false, 0x80, O | S}, // sign changes
        shift_case{model::i386, 0xE8, 0x81, 1, false, 0x40, C | O}, // SHR: OF is the old top
        shift_case{model::i386, 0xF8, 0x81, 1, false, 0xC0, C | S | P},
        shift_case{model::i386, 0xF8, 0x80, 7, false, 0xFF, S | P}, // SAR fills with sign
        shift_case{model::i386, 0xC0, 0x81, 1, false, 0x03, C | O}, // ROL: OF = new top ^ CF
        shift_case{model::i386, 0xC8, 0x01, 1, false, 0x80, C | O}, // ROR
        shift_case{model::i386, 0xD0, 0x80, 1, false, 0x00, C | O}, // RCL through CF
        shift_case{model::i386, 0xD0, 0x00, 1, true, 0x01, 0},
        shift_case{model::i386, 0xD8, 0x01, 1, true, 0x80, C | O}, // RCR
        shift_case{model::i386, 0xD0, 0x5A, 9, true, 0x5A, C},     // 9-bit RCL by 9: itself
        shift_case{model::i386, 0xE0, 0x01, 0, true, 0x01, C},     // count 0: nothing
        // The 80186 and later use five bits of CL, the 8086 all of it.
        shift_case{model::i8086, 0xE0, 0x01, 33, false, 0x00, Z | P},
        shift_case{model::i80186, 0xE0, 0x01, 33, false, 0x02, 0},
        shift_case{model::i286, 0xE8, 0x80, 32, true, 0x80, C},        // 32 & 31 = 0
        shift_case{model::i8086, 0xE8, 0x80, 32, true, 0x00, Z | P})); //

// ---- what tells the models apart ----

// BOAM.COM's start-up test for an 80386 (crt0.S): bits 12-15 of FLAGS that
// can neither be cleared (8086, 80186) nor set (80286 in real mode).
TEST_F(machine_fixture, start_up_finds_only_the_80386) {
    const std::vector<u8> probe = {0x9C, 0x5B, 0x89, 0xD8, 0x25, 0xFF, 0x0F, 0x50, 0x9D, 0x9C,
                                   0x58, 0x25, 0x00, 0xF0, 0x3D, 0x00, 0xF0, 0x74, 0x11, 0x89,
                                   0xD8, 0x0D, 0x00, 0xF0, 0x50, 0x9D, 0x9C, 0x58, 0x53, 0x9D,
                                   0xA9, 0x00, 0xF0, 0x74, 0x01, 0xF4, 0xF4};
    constexpr u32 found = code_ip + 36, not_found = code_ip + 37;
    for (model k : {model::i8086, model::i80186, model::i286, model::i386}) {
        load(k, probe);
        run(100);
        EXPECT_TRUE(s.halted) << name(k);
        EXPECT_EQ(s.ip, k == model::i386 ? found : not_found) << name(k);
        expect_no_fault();
    }
}

// What PUSHF gives after POPF of all ones and of all zeros, per model.
TEST_F(machine_fixture, flags_high_bits_per_model) {
    struct {
        model kind;
        u32 ones, zeros;
    } cases[] = {
        {model::i8086, 0xFED7, 0xF002},
        {model::i80186, 0xFED7, 0xF002},
        {model::i286, 0x0ED7, 0x0002},
        {model::i386, 0x7ED7, 0x0002},
    };
    // All ones but TF, which would make the PUSHF trap.
    for (auto& t : cases) {
        for (u32 v : {0xFEFFu, 0u}) {
            // PUSH imm16 is not an 8086 instruction: the value comes from AX.
            load(t.kind, {0x50, 0x9D, 0x9C});
            s.r[eax] = v;
            run(3);
            EXPECT_EQ(stack_word(0), v ? t.ones : t.zeros) << name(t.kind);
        }
    }
    // POPFD on the 80386 sets no bit above 15: not AC (a 486 bit), VM or RF.
    load(model::i386, {0x66, 0x9D, 0x66, 0x9C});
    s.r[esp] -= 4;
    poke(stack_seg, s.r[esp], 0xFFFFFEFF, 4);
    run(2);
    EXPECT_EQ(word(stack_seg, s.r[esp]) | word(stack_seg, s.r[esp] + 2) << 16, 0x7ED7u);
}

TEST_F(machine_fixture, reset_state_per_model) {
    for (model k : {model::i8086, model::i80186, model::i286, model::i386}) {
        reset(s, k);
        EXPECT_EQ(s.seg[cs], 0xF000) << name(k);
        EXPECT_EQ(s.ip, 0xFFF0u) << name(k);
        EXPECT_EQ(s.flags, k <= model::i80186 ? 0xF002u : 0x0002u) << name(k);
        EXPECT_FALSE(s.halted);
    }
}

// The 8086 and 80186 push SP as it is after the decrement; later models the
// value before. PUSH r/m (FF /6) on SP does the same.
TEST_F(machine_fixture, push_sp_per_model) {
    for (model k : {model::i8086, model::i80186, model::i286, model::i386}) {
        for (const std::vector<u8>& code : {std::vector<u8>{0x54}, std::vector<u8>{0xFF, 0xF4}}) {
            load(k, code);
            step(s, *m);
            EXPECT_EQ(s.r[esp], stack_top - 2) << name(k);
            EXPECT_EQ(stack_word(0), k <= model::i80186 ? stack_top - 2 : stack_top) << name(k);
        }
    }
}

// An instruction a model lacks goes through vector 6 with the IP of its
// first byte, prefixes included; one the model has does not.
struct opcode_case {
    model kind;
    std::vector<u8> code;
    bool invalid;
};

class opcodes : public machine_fixture, public ::testing::WithParamInterface<opcode_case> {};

TEST_P(opcodes, invalid_where_the_model_lacks_them) {
    const opcode_case& t = GetParam();
    load(t.kind, t.code);
    s.r[eax] = 0x0000; // LMSW of AX: PE clear
    step(s, *m);
    if (t.invalid)
        expect_vector(6, code_ip);
    else
        expect_no_fault();
}

INSTANTIATE_TEST_SUITE_P(
    models, opcodes,
    ::testing::Values(
        opcode_case{model::i8086, {0x8F, 0xC8}, false},       // POP AX, reg 1
        opcode_case{model::i80186, {0x0F, 0xB6, 0xC0}, true}, // no 0F page
        opcode_case{model::i286, {0x0F, 0xB6, 0xC0}, true},   // MOVZX is the 80386's
        opcode_case{model::i386, {0x0F, 0xB6, 0xC0}, false},
        opcode_case{model::i8086, {0x60, 0x00}, false}, // JO on the 8086
        opcode_case{model::i80186, {0x63, 0xC0}, true}, // ARPL
        opcode_case{model::i80186, {0x60}, false},
        opcode_case{model::i8086, {0xC1}, false}, // RET on the 8086
        opcode_case{model::i80186, {0xC1, 0xE0, 0x02}, false},
        opcode_case{model::i8086, {0xFF, 0xF8}, false},              // FF /7: PUSH
        opcode_case{model::i80186, {0xFF, 0xF8}, true},              // but not here
        opcode_case{model::i80186, {0xD6}, true},                    // SALC: not the 80186's
        opcode_case{model::i286, {0xD6}, false},                     // but the 80286's
        opcode_case{model::i80186, {0x8F, 0xC8}, true},              // POP needs reg 0
        opcode_case{model::i286, {0xC6, 0xC8, 0x01}, true},          // MOV imm likewise
        opcode_case{model::i80186, {0xF1, 0x90}, true},              // F1 is no prefix here
        opcode_case{model::i80186, {0x66, 0x40}, true},              // 66 is no prefix before 80386
        opcode_case{model::i286, {0x64, 0x40}, true},                // nor 64
        opcode_case{model::i286, {0x63, 0xC0}, true},                // ARPL: protected mode only
        opcode_case{model::i286, {0x0F, 0x01, 0xF0}, false},         // LMSW AX, PE clear
        opcode_case{model::i386, {0x0F, 0x00, 0xC0}, true},          // SLDT in real mode
        opcode_case{model::i386, {0x0F, 0x02, 0xC0}, true},          // LAR
        opcode_case{model::i386, {0x0F, 0xA2}, true},                // CPUID is later
        opcode_case{model::i386, {0x0F, 0xC8}, true},                // BSWAP is the 486's
        opcode_case{model::i386, {0x0F, 0xB1, 0xC0}, true},          // CMPXCHG likewise
        opcode_case{model::i386, {0xD6}, false},                     // SALC
        opcode_case{model::i386, {0x8E, 0xC8}, true},                // MOV CS, AX
        opcode_case{model::i386, {0xFF, 0xF8}, true},                // FF /7
        opcode_case{model::i386, {0x8D, 0xC0}, true},                // LEA of a register
        opcode_case{model::i386, {0x26, 0x66, 0xFF, 0xD8}, true},    // CALL far to a register
        opcode_case{model::i386, {0x0F, 0xBA, 0xE0, 0x01}, false})); // BT AX, 1

// The 8086 has no invalid-opcode exception: the bytes the later models
// refuse run as something. Cases captured from a real 8086 (registers AX BX
// CX DX CS SS DS ES SP BP SI DI IP FLAGS, and the bytes of memory at linear
// addresses, before and after), FLAGS compared less the bits undefined for
// the instruction.
struct chip_case {
    u16 before[14];
    std::vector<std::pair<u32, u8>> ram;
    u16 after[14];
    std::vector<std::pair<u32, u8>> ram_after;
    u16 flags_mask;
};

class real_8086 : public machine_fixture, public ::testing::WithParamInterface<chip_case> {};

TEST_P(real_8086, runs_as_the_chip) {
    const chip_case& t = GetParam();
    load(model::i8086, {});
    std::memset(m->bytes, 0, sizeof m->bytes);
    const u8 order[4] = {eax, ebx, ecx, edx};
    for (u32 i = 0; i < 4; ++i)
        s.r[order[i]] = t.before[i];
    const u8 segs[4] = {cs, ss, ds, es};
    for (u32 i = 0; i < 4; ++i)
        s.seg[segs[i]] = t.before[4 + i];
    const u8 rest[4] = {esp, ebp, esi, edi};
    for (u32 i = 0; i < 4; ++i)
        s.r[rest[i]] = t.before[8 + i];
    s.ip = t.before[12];
    s.flags = t.before[13];
    for (auto [a, v] : t.ram)
        m->bytes[a] = v;
    step(s, *m);
    const u32 got[14] = {s.r[eax],  s.r[ebx], s.r[ecx], s.r[edx], s.seg[cs], s.seg[ss], s.seg[ds],
                         s.seg[es], s.r[esp], s.r[ebp], s.r[esi], s.r[edi],  s.ip,      s.flags};
    for (u32 i = 0; i < 13; ++i)
        EXPECT_EQ(got[i], t.after[i]) << "register " << i;
    EXPECT_EQ(got[13] & t.flags_mask, u32(t.after[13] & t.flags_mask)) << std::hex << got[13];
    for (auto [a, v] : t.ram_after)
        EXPECT_EQ(m->bytes[a], v) << std::hex << "at " << a;
}

INSTANTIATE_TEST_SUITE_P(
    aliases_and_undocumented, real_8086,
    ::testing::Values(
        // jo 0004h (60 #4)
        chip_case{
            {0x4ADC, 0xFD0D, 0xE08A, 0xEA13, 0xAFA7, 0x7EB1, 0x0C23, 0x78FE, 0xF416, 0xB794, 0x2AB4,
             0x5EAA, 0xF47B, 0xF852},
            {{0xBEEEB, 0x60}, {0xBEEEC, 0x02}, {0xBEEED, 0x90}, {0xBEEEE, 0x90}, {0xBEEEF, 0x90}},
            {0x4ADC, 0xFD0D, 0xE08A, 0xEA13, 0xAFA7, 0x7EB1, 0x0C23, 0x78FE, 0xF416, 0xB794, 0x2AB4,
             0x5EAA, 0xF47F, 0xF852},
            {{0xBEEEB, 0x60}, {0xBEEEC, 0x02}, {0xBEEED, 0x90}, {0xBEEEE, 0x90}, {0xBEEEF, 0x90}},
            0xFFFF},
        // jnle 0057h (6F #15)
        chip_case{
            {0xAF1F, 0x82F3, 0xF8A4, 0xD116, 0x61C9, 0x6DB9, 0x5D1D, 0x92E1, 0xDA94, 0x7C14, 0x1E52,
             0x82FF, 0xDA05, 0xF402},
            {{0x6F695, 0x6F}, {0x6F696, 0x55}, {0x6F697, 0x90}, {0x6F698, 0x90}, {0x6F699, 0x90}},
            {0xAF1F, 0x82F3, 0xF8A4, 0xD116, 0x61C9, 0x6DB9, 0x5D1D, 0x92E1, 0xDA94, 0x7C14, 0x1E52,
             0x82FF, 0xDA5C, 0xF402},
            {{0x6F695, 0x6F}, {0x6F696, 0x55}, {0x6F697, 0x90}, {0x6F698, 0x90}, {0x6F699, 0x90}},
            0xFFFF},
        // retn F671h (C0 #0)
        chip_case{{0xDE4B, 0x147C, 0xA574, 0x0000, 0xC836, 0x4479, 0x85F6, 0xEECC, 0xD3B7, 0x0000,
                   0xBE49, 0x24CD, 0x378D, 0xFCC6},
                  {{0xCBAED, 0xC0},
                   {0xCBAEE, 0x71},
                   {0xCBAEF, 0xF6},
                   {0xCBAF0, 0x90},
                   {0xCBAF1, 0x90},
                   {0x51B47, 0x21},
                   {0x51B48, 0x87}},
                  {0xDE4B, 0x147C, 0xA574, 0x0000, 0xC836, 0x4479, 0x85F6, 0xEECC, 0xCA2A, 0x0000,
                   0xBE49, 0x24CD, 0x8721, 0xFCC6},
                  {{0xCBAED, 0xC0},
                   {0xCBAEE, 0x71},
                   {0xCBAEF, 0xF6},
                   {0xCBAF0, 0x90},
                   {0xCBAF1, 0x90},
                   {0x51B47, 0x21},
                   {0x51B48, 0x87}},
                  0xFFFF},
        // retn (C1 #0)
        chip_case{{0xFC0E, 0xDFFA, 0x9EB4, 0x675F, 0xC2D0, 0x9B09, 0x47C7, 0x7315, 0x32D6, 0xED11,
                   0x77BE, 0xDBFE, 0x4815, 0xF847},
                  {{0xC7515, 0xC1},
                   {0xC7516, 0x90},
                   {0xC7517, 0x90},
                   {0xC7518, 0x90},
                   {0xC7519, 0x90},
                   {0x9E366, 0x97},
                   {0x9E367, 0x5A}},
                  {0xFC0E, 0xDFFA, 0x9EB4, 0x675F, 0xC2D0, 0x9B09, 0x47C7, 0x7315, 0x32D8, 0xED11,
                   0x77BE, 0xDBFE, 0x5A97, 0xF847},
                  {{0xC7515, 0xC1},
                   {0xC7516, 0x90},
                   {0xC7517, 0x90},
                   {0xC7518, 0x90},
                   {0xC7519, 0x90},
                   {0x9E366, 0x97},
                   {0x9E367, 0x5A}},
                  0xFFFF},
        // retf E4FCh (C8 #1)
        chip_case{{0xA0FA, 0x8DC6, 0xE2EA, 0x3DA7, 0xF2B3, 0x49A7, 0x6E3E, 0x7AB6, 0x2A45, 0xB916,
                   0x2C52, 0x272B, 0x2E45, 0xF443},
                  {{0xF5975, 0xC8},
                   {0xF5976, 0xFC},
                   {0xF5977, 0xE4},
                   {0xF5978, 0x90},
                   {0xF5979, 0x90},
                   {0x4C4B5, 0x91},
                   {0x4C4B6, 0x5C},
                   {0x4C4B7, 0x02},
                   {0x4C4B8, 0x0F}},
                  {0xA0FA, 0x8DC6, 0xE2EA, 0x3DA7, 0x0F02, 0x49A7, 0x6E3E, 0x7AB6, 0x0F45, 0xB916,
                   0x2C52, 0x272B, 0x5C91, 0xF443},
                  {{0xF5975, 0xC8},
                   {0xF5976, 0xFC},
                   {0xF5977, 0xE4},
                   {0xF5978, 0x90},
                   {0xF5979, 0x90},
                   {0x4C4B5, 0x91},
                   {0x4C4B6, 0x5C},
                   {0x4C4B7, 0x02},
                   {0x4C4B8, 0x0F}},
                  0xFFFF},
        // retf (C9 #0)
        chip_case{{0xBF8A, 0x6F9C, 0x286E, 0x8E64, 0xE0EE, 0x8E2C, 0x77E9, 0x12F4, 0xE4B5, 0x694C,
                   0x05D6, 0x9D1C, 0x1811, 0xF8D7},
                  {{0xE26F1, 0xC9},
                   {0xE26F2, 0x90},
                   {0xE26F3, 0x90},
                   {0xE26F4, 0x90},
                   {0xE26F5, 0x90},
                   {0x9C775, 0xD3},
                   {0x9C776, 0x84},
                   {0x9C777, 0x73},
                   {0x9C778, 0x3F}},
                  {0xBF8A, 0x6F9C, 0x286E, 0x8E64, 0x3F73, 0x8E2C, 0x77E9, 0x12F4, 0xE4B9, 0x694C,
                   0x05D6, 0x9D1C, 0x84D3, 0xF8D7},
                  {{0xE26F1, 0xC9},
                   {0xE26F2, 0x90},
                   {0xE26F3, 0x90},
                   {0xE26F4, 0x90},
                   {0xE26F5, 0x90},
                   {0x9C775, 0xD3},
                   {0x9C776, 0x84},
                   {0x9C777, 0x73},
                   {0x9C778, 0x3F}},
                  0xFFFF},
        // salc (D6 #0)
        chip_case{
            {0x8147, 0xE9A4, 0xCF26, 0x0CCF, 0x6ACC, 0x374E, 0x1734, 0x4784, 0xC55E, 0xBA16, 0xF6FD,
             0x331B, 0x715D, 0xF097},
            {{0x71E1D, 0x2E}, {0x71E1E, 0xD6}, {0x71E1F, 0x90}, {0x71E20, 0x90}, {0x71E21, 0x90}},
            {0x81FF, 0xE9A4, 0xCF26, 0x0CCF, 0x6ACC, 0x374E, 0x1734, 0x4784, 0xC55E, 0xBA16, 0xF6FD,
             0x331B, 0x715F, 0xF097},
            {{0x71E1D, 0x2E}, {0x71E1E, 0xD6}, {0x71E1F, 0x90}, {0x71E20, 0x90}, {0x71E21, 0x90}},
            0xFFFF},
        // salc (D6 #2)
        chip_case{
            {0x35BB, 0x43B4, 0x51DC, 0x078F, 0x8DE1, 0x464E, 0xF93D, 0x1250, 0xCF46, 0x9749, 0xB2AF,
             0x0000, 0x212D, 0xFC16},
            {{0x8FF3D, 0xD6}, {0x8FF3E, 0x90}, {0x8FF3F, 0x90}, {0x8FF40, 0x90}, {0x8FF41, 0x90}},
            {0x3500, 0x43B4, 0x51DC, 0x078F, 0x8DE1, 0x464E, 0xF93D, 0x1250, 0xCF46, 0x9749, 0xB2AF,
             0x0000, 0x212E, 0xFC16},
            {{0x8FF3D, 0xD6}, {0x8FF3E, 0x90}, {0x8FF3F, 0x90}, {0x8FF40, 0x90}, {0x8FF41, 0x90}},
            0xFFFF},
        // setmo dh (D0.6 #8)
        chip_case{
            {0x285A, 0x9375, 0x772A, 0x0590, 0xD533, 0x5392, 0xF8D8, 0x27BE, 0x0CCC, 0xD494, 0x0000,
             0x8150, 0xD28D, 0xF0D6},
            {{0xE25BD, 0xD0}, {0xE25BE, 0xF6}, {0xE25BF, 0x90}, {0xE25C0, 0x90}, {0xE25C1, 0x90}},
            {0x285A, 0x9375, 0x772A, 0xFF90, 0xD533, 0x5392, 0xF8D8, 0x27BE, 0x0CCC, 0xD494, 0x0000,
             0x8150, 0xD28F, 0xF086},
            {{0xE25BD, 0xD0}, {0xE25BE, 0xF6}, {0xE25BF, 0x90}, {0xE25C0, 0x90}, {0xE25C1, 0x90}},
            0xF72A},
        // setmo dx (D1.6 #7)
        chip_case{
            {0x51B7, 0xF093, 0x0028, 0xF6DE, 0x9B3F, 0xEDD2, 0x2381, 0x4B93, 0xC180, 0x6223, 0xF2CE,
             0x067C, 0xBCCF, 0xF017},
            {{0xA70BF, 0x36}, {0xA70C0, 0xD1}, {0xA70C1, 0xF2}, {0xA70C2, 0x90}, {0xA70C3, 0x90}},
            {0x51B7, 0xF093, 0x0028, 0xFFFF, 0x9B3F, 0xEDD2, 0x2381, 0x4B93, 0xC180, 0x6223, 0xF2CE,
             0x067C, 0xBCD2, 0xF086},
            {{0xA70BF, 0x36}, {0xA70C0, 0xD1}, {0xA70C1, 0xF2}, {0xA70C2, 0x90}, {0xA70C3, 0x90}},
            0xF72A},
        // setmoc bl, cl (D2.6 #8)
        chip_case{
            {0x21E5, 0x93AA, 0xBB08, 0x617D, 0xE030, 0x0739, 0x03B4, 0x2E33, 0x4D2A, 0x59B9, 0x98CD,
             0x7D7A, 0x783B, 0xF017},
            {{0xE7B3B, 0xD2}, {0xE7B3C, 0xF3}, {0xE7B3D, 0x90}, {0xE7B3E, 0x90}, {0xE7B3F, 0x90}},
            {0x21E5, 0x93FF, 0xBB08, 0x617D, 0xE030, 0x0739, 0x03B4, 0x2E33, 0x4D2A, 0x59B9, 0x98CD,
             0x7D7A, 0x783D, 0xF086},
            {{0xE7B3B, 0xD2}, {0xE7B3C, 0xF3}, {0xE7B3D, 0x90}, {0xE7B3E, 0x90}, {0xE7B3F, 0x90}},
            0xF72A},
        // setmoc di, cl (D3.6 #27)
        chip_case{
            {0x43B4, 0x9395, 0xA800, 0xACDC, 0xDAB1, 0x130E, 0xF44B, 0xAC72, 0xCD5F, 0xB9FA, 0x05D6,
             0x9C6F, 0xA275, 0xF496},
            {{0xE4D85, 0xD3}, {0xE4D86, 0xF7}, {0xE4D87, 0x90}, {0xE4D88, 0x90}, {0xE4D89, 0x90}},
            {0x43B4, 0x9395, 0xA800, 0xACDC, 0xDAB1, 0x130E, 0xF44B, 0xAC72, 0xCD5F, 0xB9FA, 0x05D6,
             0x9C6F, 0xA277, 0xF496},
            {{0xE4D85, 0xD3}, {0xE4D86, 0xF7}, {0xE4D87, 0x90}, {0xE4D88, 0x90}, {0xE4D89, 0x90}},
            0xF72A},
        // mov cl, 41h (C6 #38)
        chip_case{
            {0x1532, 0x5540, 0xB442, 0xE0E1, 0x8994, 0x3248, 0x5A59, 0xDFCB, 0x88A6, 0x6AE4, 0x6D7C,
             0x7A8B, 0x9AA7, 0xF012},
            {{0x933E7, 0xC6}, {0x933E8, 0xD1}, {0x933E9, 0x41}, {0x933EA, 0x90}, {0x933EB, 0x90}},
            {0x1532, 0x5540, 0xB441, 0xE0E1, 0x8994, 0x3248, 0x5A59, 0xDFCB, 0x88A6, 0x6AE4, 0x6D7C,
             0x7A8B, 0x9AAA, 0xF012},
            {{0x933E7, 0xC6}, {0x933E8, 0xD1}, {0x933E9, 0x41}, {0x933EA, 0x90}, {0x933EB, 0x90}},
            0xFFFF},
        // mov dx, D36Bh (C7 #69)
        chip_case{
            {0x3503, 0x09B9, 0xFD10, 0x3243, 0x8004, 0x9284, 0xA3FF, 0xCED7, 0x22CC, 0x91A6, 0x5B17,
             0x40A1, 0x6E8F, 0xF0D6},
            {{0x86ECF, 0xC7}, {0x86ED0, 0xEA}, {0x86ED1, 0x6B}, {0x86ED2, 0xD3}, {0x86ED3, 0x90}},
            {0x3503, 0x09B9, 0xFD10, 0xD36B, 0x8004, 0x9284, 0xA3FF, 0xCED7, 0x22CC, 0x91A6, 0x5B17,
             0x40A1, 0x6E93, 0xF0D6},
            {{0x86ECF, 0xC7}, {0x86ED0, 0xEA}, {0x86ED1, 0x6B}, {0x86ED2, 0xD3}, {0x86ED3, 0x90}},
            0xFFFF},
        // pop ax (8F #18)
        chip_case{{0x28C5, 0x697A, 0x979C, 0xB29B, 0xFC0A, 0x8266, 0x1949, 0xD23F, 0x88FE, 0x8051,
                   0xAB0B, 0xE9C8, 0xD3FF, 0xF8D2},
                  {{0x0949F, 0x8F},
                   {0x094A0, 0xD8},
                   {0x094A1, 0x90},
                   {0x094A2, 0x90},
                   {0x094A3, 0x90},
                   {0x8AF5E, 0x55},
                   {0x8AF5F, 0x26}},
                  {0x2655, 0x697A, 0x979C, 0xB29B, 0xFC0A, 0x8266, 0x1949, 0xD23F, 0x8900, 0x8051,
                   0xAB0B, 0xE9C8, 0xD401, 0xF8D2},
                  {{0x0949F, 0x8F},
                   {0x094A0, 0xD8},
                   {0x094A1, 0x90},
                   {0x094A2, 0x90},
                   {0x094A3, 0x90},
                   {0x8AF5E, 0x55},
                   {0x8AF5F, 0x26}},
                  0xFFFF},
        // push si (FF.7 #2)
        chip_case{
            {0xB83E, 0x5B65, 0x24C0, 0x4CFE, 0x87B3, 0x9267, 0xBBAB, 0x1730, 0x11DA, 0x384F, 0x01A3,
             0x5CD2, 0x3F2B, 0xFC52},
            {{0x8BA5B, 0xFF}, {0x8BA5C, 0xFE}, {0x8BA5D, 0x90}, {0x8BA5E, 0x90}, {0x8BA5F, 0x90}},
            {0xB83E, 0x5B65, 0x24C0, 0x4CFE, 0x87B3, 0x9267, 0xBBAB, 0x1730, 0x11D8, 0x384F, 0x01A3,
             0x5CD2, 0x3F2D, 0xFC52},
            {{0x8BA5B, 0xFF},
             {0x8BA5C, 0xFE},
             {0x8BA5D, 0x90},
             {0x8BA5E, 0x90},
             {0x8BA5F, 0x90},
             {0x93848, 0xA3},
             {0x93849, 0x01}},
            0xFFFF},
        // idiv byte [ds:di] (F6.7 #899)
        chip_case{{0x1094, 0x5A51, 0x1864, 0xAFEF, 0x956F, 0xE245, 0xDC9B, 0x138A, 0xE26F, 0xBB73,
                   0x1606, 0x9EC1, 0xD1CD, 0xF086},
                  {{0xA28BD, 0xF3},
                   {0xA28BE, 0xF6},
                   {0xA28BF, 0x3D},
                   {0xA28C0, 0x90},
                   {0xA28C1, 0x90},
                   {0xE6871, 0x2D}},
                  {0x0EA2, 0x5A51, 0x1864, 0xAFEF, 0x956F, 0xE245, 0xDC9B, 0x138A, 0xE26F, 0xBB73,
                   0x1606, 0x9EC1, 0xD1D0, 0xF086},
                  {{0xA28BD, 0xF3},
                   {0xA28BE, 0xF6},
                   {0xA28BF, 0x3D},
                   {0xA28C0, 0x90},
                   {0xA28C1, 0x90},
                   {0xE6871, 0x2D}},
                  0xF72A},
        // idiv ax (F7.7 #634)
        chip_case{
            {0x330D, 0x946D, 0x3852, 0x16E0, 0xAEA1, 0x552C, 0x0FAA, 0xA6FF, 0xCB1A, 0x8E2B, 0x1875,
             0x37E9, 0x1139, 0xF053},
            {{0xAFB49, 0xF2}, {0xAFB4A, 0xF7}, {0xAFB4B, 0xF8}, {0xAFB4C, 0x90}, {0xAFB4D, 0x90}},
            {0x8D4A, 0x946D, 0x3852, 0x1DCF, 0xAEA1, 0x552C, 0x0FAA, 0xA6FF, 0xCB1A, 0x8E2B, 0x1875,
             0x37E9, 0x113C, 0xF082},
            {{0xAFB49, 0xF2}, {0xAFB4A, 0xF7}, {0xAFB4B, 0xF8}, {0xAFB4C, 0x90}, {0xAFB4D, 0x90}},
            0xF72A},
        // idiv bp (F7.7 #109)
        chip_case{
            {0x4D29, 0x88D7, 0x0584, 0x0000, 0x0A1F, 0x5E64, 0x754A, 0x55D7, 0x2048, 0xB30A, 0x19D5,
             0x99FA, 0x578F, 0xF8C3},
            {{0x0F97F, 0xF7}, {0x0F980, 0xFD}, {0x0F981, 0x90}, {0x0F982, 0x90}, {0x0F983, 0x90}},
            {0xFFFF, 0x88D7, 0x0584, 0x0033, 0x0A1F, 0x5E64, 0x754A, 0x55D7, 0x2048, 0xB30A, 0x19D5,
             0x99FA, 0x5791, 0xF006},
            {{0x0F97F, 0xF7}, {0x0F980, 0xFD}, {0x0F981, 0x90}, {0x0F982, 0x90}, {0x0F983, 0x90}},
            0xF72A}));

// POP CS (0F): the 8086 pops CS and runs on at the same IP in the new
// segment; the 80186 and later have no such instruction.
TEST_F(machine_fixture, pop_cs_only_on_the_8086) {
    for (model k : {model::i8086, model::i80186}) {
        load(k, {0x0F});
        poke(stack_seg, stack_top, 0x4000, 2);
        step(s, *m);
        if (k == model::i8086) {
            EXPECT_EQ(s.seg[cs], 0x4000u);
            EXPECT_EQ(s.ip, code_ip + 1);
            EXPECT_EQ(s.r[esp], stack_top + 2);
        } else {
            expect_vector(6, code_ip);
        }
    }
}

// The 8086 on a register where the instruction wants memory: LEA gives,
// and LES and LDS load from, the offset of the last memory operand, which
// MOV AX, [BX+10h] leaves at 0030h, in DS. The 80186 refuses them.
TEST_F(machine_fixture, the_8086_forms_that_want_memory) {
    struct {
        model kind;
        u8 op, modrm;
        u32 ax, bx, es, ds;
    } cases[] = {
        {model::i8086, 0x8D, 0xD8, 0x1234, 0x0030, 0x4000, data_seg}, // LEA BX, AX
        {model::i8086, 0xC4, 0xC0, 0x1234, 0x0020, 0x5678, data_seg}, // LES AX, AX
        {model::i8086, 0xC5, 0xD8, 0x1234, 0x1234, 0x4000, 0x5678},   // LDS BX, AX
        {model::i80186, 0x8D, 0xD8, 0, 0, 0, 0},
    };
    for (auto& t : cases) {
        load(t.kind, {0x8B, 0x47, 0x10, t.op, t.modrm});
        s.r[ebx] = 0x20;
        s.seg[es] = 0x4000; // not the segment the pointer is read from
        poke(data_seg, 0x30, 0x1234, 2);
        poke(data_seg, 0x32, 0x5678, 2);
        run(2);
        if (t.kind != model::i8086) {
            expect_vector(6, code_ip + 3);
            continue;
        }
        EXPECT_EQ(s.r[eax], t.ax);
        EXPECT_EQ(s.r[ebx], t.bx);
        EXPECT_EQ(s.seg[es], t.es);
        EXPECT_EQ(s.seg[ds], t.ds);
        EXPECT_EQ(s.ip, code_ip + 5);
    }
}

// A REP prefix sets the 8086's sign latch: the product comes out negated,
// with CF and OF as for the negated product. Not on the 80186.
TEST_F(machine_fixture, rep_before_multiply_on_the_8086) {
    struct {
        model kind;
        std::vector<u8> code;
        u32 ax, bx, ax_out, dx_out, cf_of;
    } cases[] = {
        {model::i8086, {0xF6, 0xE3}, 3, 5, 0x000F, 0, 0},                // MUL BL
        {model::i8086, {0xF3, 0xF6, 0xE3}, 3, 5, 0xFFF1, 0, C | O},      // REP MUL BL
        {model::i8086, {0xF3, 0xF6, 0xEB}, 3, 0xFB, 0x000F, 0, 0},       // REP IMUL BL, -5
        {model::i8086, {0xF2, 0xF7, 0xE3}, 2, 3, 0xFFFA, 0xFFFF, C | O}, // REPNE MUL BX
        {model::i80186, {0xF3, 0xF6, 0xE3}, 3, 5, 0x000F, 0, 0},
    };
    for (auto& t : cases) {
        load(t.kind, t.code);
        s.r[eax] = t.ax;
        s.r[ebx] = t.bx;
        step(s, *m);
        u32 i = u32(&t - cases);
        EXPECT_EQ(s.r[eax], t.ax_out) << "case " << i;
        EXPECT_EQ(s.r[edx], t.dx_out) << "case " << i;
        EXPECT_EQ(s.flags & (C | O), t.cf_of) << "case " << i;
    }
}

// LMSW that would set PE: the machine has no protected mode.
TEST_F(machine_fixture, lmsw_setting_protection_is_invalid) {
    for (model k : {model::i286, model::i386}) {
        load(k, {0x0F, 0x01, 0xF0});
        s.r[eax] = 1;
        step(s, *m);
        expect_vector(6, code_ip);
    }
}

// ---- faults through the table ----

// A divide error: the 8086 and 80186 push the IP after the divide, the 80286
// and 80386 the divide's own, so that the handler can restart it.
TEST_F(machine_fixture, divide_error_pushes_ip_per_model) {
    struct {
        std::vector<u8> code;
        u32 ax, dx, bx;
    } cases[] = {
        {{0xF6, 0xF3}, 0x1234, 0, 0},           // DIV BL by zero
        {{0xF6, 0xF3}, 0x1234, 0, 0x12},        // quotient 0x102 > 0xFF
        {{0xF7, 0xFB}, 0x0000, 0x8000, 0xFFFF}, // IDIV BX: 0x80000000 / -1
        {{0xD4, 0x00}, 0x0012, 0, 0},           // AAM 0
    };
    for (model k : {model::i8086, model::i80186, model::i286, model::i386}) {
        for (auto& t : cases) {
            load(k, t.code);
            s.r[eax] = t.ax;
            s.r[edx] = t.dx;
            s.r[ebx] = t.bx;
            step(s, *m);
            expect_vector(0, k <= model::i80186 ? code_ip + 2 : code_ip);
            EXPECT_EQ(s.r[eax], t.ax) << name(k) << ": AX kept";
        }
    }
}

// The most negative quotient: the 8086 refuses it, the later models give it.
TEST_F(machine_fixture, idiv_most_negative_quotient) {
    for (model k : {model::i8086, model::i286}) {
        load(k, {0xF6, 0xFB}); // IDIV BL
        s.r[eax] = 0xFF80;     // -128
        s.r[ebx] = 0x01;
        step(s, *m);
        if (k == model::i8086) {
            expect_vector(0, code_ip + 2);
        } else {
            expect_no_fault();
            EXPECT_EQ(s.r[eax], 0x0080u);
        }
    }
}

// A word at offset FFFF: the 8086 takes its high byte from offset 0 of the
// segment; the 80286 and 80386 fault with 0Dh (the 80386 0Ch through SS)
// and push the IP of the instruction.
TEST_F(machine_fixture, word_at_segment_end) {
    load(model::i8086, {0xA1, 0xFF, 0xFF}); // MOV AX, [FFFF]
    at(data_seg, 0xFFFF) = 0x34;
    at(data_seg, 0x0000) = 0x12;
    step(s, *m);
    expect_no_fault();
    EXPECT_EQ(s.r[eax], 0x1234u);

    for (model k : {model::i286, model::i386}) {
        load(k, {0xA1, 0xFF, 0xFF});
        step(s, *m);
        expect_vector(13, code_ip);

        const u32 stack_fault = k == model::i386 ? 12 : 13;
        load(k, {0x36, 0xA3, 0xFF, 0xFF}); // MOV SS:[FFFF], AX
        step(s, *m);
        expect_vector(stack_fault, code_ip);
        EXPECT_EQ(at(stack_seg, 0xFFFF), 0) << "nothing written";

        load(k, {0x50}); // PUSH AX with SP = 1
        s.r[esp] = 1;
        step(s, *m);
        EXPECT_EQ(s.ip, stack_fault) << name(k);
    }
    // A byte at FFFF is within the segment.
    load(model::i386, {0xA0, 0xFF, 0xFF});
    step(s, *m);
    expect_no_fault();
}

// The 80286 against its manual: a word at offset FFFFh is INT 0Dh through
// any segment; a far pointer or BOUND's pair at FFFEh takes its second word
// from offset 0; PUSHA faults before it writes where a word would straddle
// the segment's end; the length limit comes before an invalid form, as a
// real 80286 showed too. (The 80386 takes 0Ch through SS.)
struct limit_case {
    model kind;
    std::vector<u8> code;
    u32 bx, di, sp;
    int vector; // -1: none
    u32 es_out, bp_out;
};

class limits : public machine_fixture, public ::testing::WithParamInterface<limit_case> {};

TEST_P(limits, of_the_segment) {
    const limit_case& t = GetParam();
    load(t.kind, t.code);
    s.r[ebx] = t.bx;
    s.r[edi] = t.di;
    s.r[esi] = 0xFFFF;
    s.r[esp] = t.sp;
    s.r[ebp] = 0xE000;
    poke(data_seg, 0xFFFE, 0xD570, 2);
    poke(data_seg, 0x0000, 0xF923, 2);
    step(s, *m);
    if (t.vector >= 0) {
        expect_vector(u32(t.vector), code_ip);
        // Nothing of the instruction written: only the three words of the
        // interrupt frame.
        u32 written = 0;
        for (u32 off = 0; off < 0x10000; ++off)
            written += ((off - s.r[esp]) & 0xFFFF) >= 6 && at(stack_seg, off) != 0;
        EXPECT_EQ(written, 0u);
    } else {
        expect_no_fault();
    }
    EXPECT_EQ(s.seg[es], t.es_out);
    EXPECT_EQ(s.r[ebp], t.bp_out);
}

INSTANTIATE_TEST_SUITE_P(
    models, limits,
    ::testing::Values(
        // MOV AX, SS:[SI] with SI = FFFF.
        limit_case{model::i286, {0x36, 0x8B, 0x04}, 0, 0, stack_top, 13, data_seg, 0xE000},
        limit_case{model::i386, {0x36, 0x8B, 0x04}, 0, 0, stack_top, 12, data_seg, 0xE000},
        // POP ES with SP = FFFF.
        limit_case{model::i286, {0x07}, 0, 0, 0xFFFF, 13, data_seg, 0xE000},
        // LES BP, [BX+DI] at FFFE: the segment from offset 0.
        limit_case{model::i286, {0xC4, 0x29}, 0xFFFF, 0xFFFF, stack_top, -1, 0xF923, 0xD570},
        limit_case{model::i286, {0xC4, 0x29}, 0xFFFF, 0x0000, stack_top, 13, data_seg, 0xE000},
        limit_case{model::i286, {0xC4, 0x29}, 0xFFFF, 0xFFFE, stack_top, 13, data_seg, 0xE000},
        limit_case{model::i386, {0xC4, 0x29}, 0xFFFF, 0xFFFF, stack_top, 13, data_seg, 0xE000},
        // BOUND BP, [BX+DI] at FFFE: D570h <= E000h <= F923h.
        limit_case{model::i286, {0x62, 0x29}, 0xFFFF, 0xFFFF, stack_top, -1, data_seg, 0xE000},
        // PUSHA with SP odd below 16: nothing written.
        limit_case{model::i286, {0x60}, 0x1111, 0x2222, 7, 13, data_seg, 0xE000},
        limit_case{model::i286, {0x60}, 0x1111, 0x2222, 9, 13, data_seg, 0xE000},
        limit_case{model::i286, {0x60}, 0x1111, 0x2222, 11, 13, data_seg, 0xE000},
        limit_case{model::i286, {0x60}, 0x1111, 0x2222, 13, 13, data_seg, 0xE000},
        limit_case{model::i286, {0x60}, 0x1111, 0x2222, 15, 13, data_seg, 0xE000},
        limit_case{model::i386, {0x60}, 0x1111, 0x2222, 15, 13, data_seg, 0xE000},
        // MOV word [disp16], imm16 with reg 7 behind five prefixes is 11
        // bytes: too long; behind four it is an invalid form.
        limit_case{model::i286,
                   {0x26, 0x26, 0x26, 0x26, 0x26, 0xC7, 0xBE, 0x00, 0x00, 0x34, 0x12},
                   0,
                   0,
                   stack_top,
                   13,
                   data_seg,
                   0xE000},
        limit_case{model::i286,
                   {0x26, 0x26, 0x26, 0x26, 0xC7, 0xBE, 0x00, 0x00, 0x34, 0x12},
                   0,
                   0,
                   stack_top,
                   6,
                   data_seg,
                   0xE000}));

// JMP FAR [BX+DI] with the pointer at FFFE on the 80286: the segment from
// offset 0, no fault.
TEST_F(machine_fixture, far_jump_through_pointer_at_segment_end) {
    load(model::i286, {0xFF, 0x29});
    s.r[ebx] = s.r[edi] = 0xFFFF;
    poke(data_seg, 0xFFFE, 0xD570, 2);
    poke(data_seg, 0x0000, 0xF923, 2);
    step(s, *m);
    EXPECT_EQ(s.seg[cs], 0xF923u);
    EXPECT_EQ(s.ip, 0xD570u);
}

// POP to memory whose write faults: SP stays popped, as the processor
// leaves it, under the interrupt frame.
TEST_F(machine_fixture, pop_to_memory_fault_keeps_sp) {
    for (model k : {model::i286, model::i386}) {
        load(k, {0x8F, 0x06, 0xFF, 0xFF}); // POP word [FFFF]
        step(s, *m);
        expect_vector(13, code_ip);
        EXPECT_EQ(s.r[esp], stack_top + 2 - 6) << name(k);
    }
}

// POP [ESP] addresses its operand with ESP as it is after the pop.
TEST_F(machine_fixture, pop_to_esp_based_address) {
    load(model::i386, {0x67, 0x8F, 0x04, 0x24, 0x67, 0x8F, 0x44, 0x24, 0x02});
    poke(stack_seg, stack_top, 0xBEEF, 2);
    poke(stack_seg, stack_top + 2, 0x1234, 2);
    step(s, *m); // POP word [ESP]: read at 1000h, written at 1002h
    EXPECT_EQ(s.r[esp], stack_top + 2);
    EXPECT_EQ(word(stack_seg, stack_top + 2), 0xBEEFu);
    step(s, *m); // POP word [ESP+2]: read at 1002h, written at 1006h
    EXPECT_EQ(s.r[esp], stack_top + 4);
    EXPECT_EQ(word(stack_seg, stack_top + 6), 0xBEEFu);
}

// AAM 0: the divide error comes with SF, ZF and PF as for a zero result,
// and the 8086 clears the other three as well, as a real one does; a real
// 80286 leaves SF and ZF clear and PF as the parity of AL shifted right by
// one (its AX values from the 80286 corpus).
TEST_F(machine_fixture, aam_zero_flags) {
    const struct {
        model kind;
        u32 ax, flags;
    } cases[] = {
        {model::i8086, 0x0081, Z | P},        {model::i386, 0x0081, Z | P | C | A | O},
        {model::i286, 0x0081, C | A | O}, // 40h: odd
        {model::i286, 0xB09A, P | C | A | O}, {model::i286, 0x1B4A, C | A | O},
        {model::i286, 0xFFFF, C | A | O},     // 7Fh: odd, though FFh is even
        {model::i286, 0xCE97, P | C | A | O}, // 4Bh: even, though 97h is odd
    };
    for (const auto& t : cases) {
        load(t.kind, {0xD4, 0x00});
        s.r[eax] = t.ax;
        s.flags |= S | Z | C | A | O;
        step(s, *m);
        expect_vector(0, t.kind == model::i8086 ? code_ip + 2 : code_ip);
        EXPECT_EQ(stack_word(2) & status, t.flags) << name(t.kind) << std::hex << " AX " << t.ax;
        EXPECT_EQ(s.r[eax], t.ax);
    }
}

// SALC (D6): AL from CF, the flags untouched, on the chips that run it.
TEST_F(machine_fixture, salc) {
    for (model k : {model::i8086, model::i286, model::i386}) {
        for (u32 cf : {0U, 1U}) {
            load(k, {0xD6});
            s.r[eax] = 0x1234;
            s.flags |= cf | Z;
            u32 flags = s.flags;
            step(s, *m);
            expect_no_fault();
            EXPECT_EQ(s.r[eax], cf != 0 ? 0x12FFu : 0x1200u) << name(k);
            EXPECT_EQ(s.flags, flags) << name(k);
        }
    }
}

// F1 on the 8086 is a LOCK prefix: the override after it still applies.
TEST_F(machine_fixture, f1_prefix_on_8086) {
    load(model::i8086, {0xF1, 0x26, 0xA0, 0x34, 0x12}); // MOV AL, ES:[1234]
    s.seg[es] = 0x4000;
    poke(0x4000, 0x1234, 0x5A, 1);
    step(s, *m);
    expect_no_fault();
    EXPECT_EQ(s.ip, code_ip + 5);
    EXPECT_EQ(s.r[eax] & 0xFF, 0x5Au);
}

// On the 80386 a 32-bit effective address above FFFF faults likewise.
TEST_F(machine_fixture, address_beyond_segment_on_80386) {
    load(model::i386, {0x67, 0x8B, 0x00}); // MOV AX, [EAX]
    s.r[eax] = 0x10000;
    step(s, *m);
    expect_vector(13, code_ip);
    EXPECT_EQ(s.r[eax], 0x10000u);

    load(model::i386, {0x67, 0x8B, 0x04, 0x24}); // MOV AX, [ESP]: SS
    s.r[esp] = 0x10000 | 0x0800;
    step(s, *m);
    EXPECT_EQ(s.ip, 12u);
}

TEST_F(machine_fixture, software_interrupts_and_bound) {
    struct {
        model kind;
        std::vector<u8> code;
        u32 flags;
        u32 vector, pushed_ip; // 0 for none
    } cases[] = {
        {model::i8086, {0xCD, 0x21}, 0, 0x21, code_ip + 2},
        {model::i8086, {0xCC}, 0, 3, code_ip + 1},
        {model::i8086, {0xCE}, overflow, 4, code_ip + 1}, // INTO with OF
        {model::i8086, {0xCE}, 0, 0, 0},                  // and without
        {model::i80186, {0x62, 0x07}, 0, 5, code_ip},     // BOUND AX, [BX]: 5 < 6
        {model::i386, {0x62, 0x47, 0x00}, 0, 5, code_ip},
        {model::i386, {0xF1}, 0, 1, code_ip + 1}, // F1: INT 1, as a real 80386
    };
    for (auto& t : cases) {
        load(t.kind, t.code);
        s.flags |= t.flags | (t.vector ? u32(interrupt | trap) : 0u);
        s.r[eax] = 5;
        poke(data_seg, 0, 6, 2); // bounds 6..8
        poke(data_seg, 2, 8, 2);
        step(s, *m);
        if (t.vector == 0) {
            expect_no_fault();
            continue;
        }
        expect_vector(t.vector, t.pushed_ip);
        EXPECT_EQ(s.flags & (interrupt | trap), 0u) << "IF and TF cleared";
        EXPECT_NE(stack_word(2) & (interrupt | trap), 0u) << "pushed FLAGS as they were";
    }
    // Within the bounds (signed, both included) BOUND does nothing; above
    // them it faults too.
    for (u32 index : {6u, 8u, 9u, 0xFFFFu}) {
        load(model::i80186, {0x62, 0x07});
        s.r[eax] = index;
        poke(data_seg, 0, 6, 2);
        poke(data_seg, 2, 8, 2);
        step(s, *m);
        if (index == 6 || index == 8)
            expect_no_fault();
        else
            expect_vector(5, code_ip);
    }
}

// With TF set, an instruction is followed by INT 1 with the next IP.
TEST_F(machine_fixture, single_step_trap) {
    load(model::i8086, {0x40, 0x40});
    s.flags |= trap;
    step(s, *m);
    EXPECT_EQ(s.r[eax], 1u);
    expect_vector(1, code_ip + 1);
    EXPECT_EQ(s.flags & trap, 0u);
}

// The 80386 takes no instruction of more than 15 bytes; the older models end
// a step in a long run of prefixes, so a segment of them cannot hold the host.
TEST_F(machine_fixture, run_of_prefixes) {
    load(model::i386, {});
    std::memset(&at(code_seg, code_ip), 0x26, 16);
    at(code_seg, code_ip + 16) = 0x90;
    step(s, *m);
    expect_vector(13, code_ip);

    load(model::i8086, {});
    std::memset(&at(code_seg, 0), 0x26, 0x10000);
    for (int i = 0; i < 10000; ++i)
        step(s, *m);
    EXPECT_EQ(s.seg[cs], code_seg);
}

// ---- 32-bit addressing ----

struct address_case {
    std::vector<u8> code; // 67 66 8D ...: LEA EAX, ...
    u32 ea;
};

class addressing : public machine_fixture, public ::testing::WithParamInterface<address_case> {};

TEST_P(addressing, lea_with_sib) {
    const address_case& t = GetParam();
    load(model::i386, t.code);
    s.r[ecx] = 0x100;
    s.r[edx] = 0x20;
    s.r[ebx] = 0x3000;
    s.r[ebp] = 0x40000;
    s.r[esi] = 0x5;
    s.r[esp] = 0x600;
    step(s, *m);
    expect_no_fault();
    EXPECT_EQ(s.r[eax], t.ea);
}

INSTANTIATE_TEST_SUITE_P(
    sib, addressing,
    ::testing::Values(
        address_case{{0x66, 0x67, 0x8D, 0x04, 0x8B}, 0x3400},       // [EBX+ECX*4]
        address_case{{0x66, 0x67, 0x8D, 0x44, 0xD3, 0x10}, 0x3110}, // [EBX+EDX*8+10]
        address_case{{0x66, 0x67, 0x8D, 0x44, 0x24, 0xFC}, 0x5FC},  // [ESP-4]
        address_case{{0x66, 0x67, 0x8D, 0x04, 0x25, 0x78, 0x56, 0x34, 0x12},
                     0x12345678},                                           // [disp32]
        address_case{{0x66, 0x67, 0x8D, 0x04, 0x4D, 0x10, 0, 0, 0}, 0x210}, // [ECX*2+disp32]
        address_case{{0x66, 0x67, 0x8D, 0x44, 0x35, 0x01}, 0x40006},        // [EBP+ESI+1]
        address_case{{0x66, 0x67, 0x8D, 0x05, 0x00, 0x10, 0, 0}, 0x1000},   // mod 0 rm 5: disp32
        address_case{{0x66, 0x67, 0x8D, 0x46, 0xFF}, 0x4},                  // [ESI-1]
        address_case{{0x67, 0x8D, 0x04, 0x8B}, 0x3400}));                   // 16-bit LEA

// EBP and ESP as a base take SS; an index alone DS; an override wins.
TEST_F(machine_fixture, default_segment_of_32_bit_addresses) {
    struct {
        std::vector<u8> code;
        u32 seg;
    } cases[] = {
        {{0x67, 0x8A, 0x04, 0x24}, stack_seg},    // MOV AL, [ESP]
        {{0x67, 0x8A, 0x45, 0x00}, stack_seg},    // MOV AL, [EBP+0]
        {{0x67, 0x8A, 0x04, 0x2B}, data_seg},     // [EBX+EBP]: EBX is the base
        {{0x67, 0x8A, 0x04, 0x1C}, stack_seg},    // [ESP+EBX]
        {{0x67, 0x8A, 0x04, 0x23}, data_seg},     // [EBX] (index 4: none)
        {{0x67, 0x64, 0x8A, 0x04, 0x24}, 0x5000}, // FS:[ESP]
        {{0x65, 0x67, 0x8A, 0x45, 0x00}, 0x6000}, // GS:[EBP]
    };
    for (auto& t : cases) {
        load(model::i386, t.code);
        s.seg[fs] = 0x5000;
        s.seg[gs] = 0x6000;
        s.r[esp] = 0x10;
        s.r[ebp] = 0x10;
        s.r[ebx] = 0;
        for (u32 seg : {stack_seg, data_seg, 0x5000u, 0x6000u})
            at(seg, 0x10) = u8(seg >> 12);
        at(data_seg, 0) = 0x03;
        step(s, *m);
        expect_no_fault();
        EXPECT_EQ(s.r[eax] & 0xFF, t.seg >> 12) << "case " << (&t - cases);
    }
}

// ---- the 0F page ----

TEST_F(machine_fixture, movzx_movsx_setcc_jcc) {
    struct {
        std::vector<u8> code;
        u32 eax_in, flags_in, eax_out, ip_out;
    } cases[] = {
        {{0x66, 0x0F, 0xB6, 0xC4}, 0x8180, 0, 0x81, 4},           // MOVZX EAX, AH
        {{0x66, 0x0F, 0xBE, 0xC0}, 0x80, 0, 0xFFFFFF80, 4},       // MOVSX EAX, AL
        {{0x66, 0x0F, 0xBF, 0xC0}, 0x7FFF8000, 0, 0xFFFF8000, 4}, // MOVSX EAX, AX
        {{0x0F, 0xB7, 0xC0}, 0xFFFF1234, 0, 0xFFFF1234, 3},       // MOVZX AX, AX
        {{0x0F, 0x94, 0xC0}, 0xFF, zero, 0x01, 3},                // SETZ AL
        {{0x0F, 0x9C, 0xC0}, 0xFF, sign, 0x01, 3},                // SETL: SF != OF
        {{0x0F, 0x9F, 0xC0}, 0xFF, sign | overflow, 0x01, 3},     // SETG
        {{0x0F, 0x97, 0xC0}, 0xFF, carry, 0x00, 3},               // SETA
        {{0x0F, 0x84, 0x00, 0x10}, 0, zero, 0, 0x1004},           // JZ rel16
        {{0x0F, 0x85, 0x00, 0x10}, 0, zero, 0, 4},                // JNZ not taken
        {{0x0F, 0x8C, 0xFC, 0xFF}, 0, overflow, 0, 0},            // JL back
    };
    for (auto& t : cases) {
        load(model::i386, t.code);
        s.r[eax] = t.eax_in;
        s.flags |= t.flags_in;
        step(s, *m);
        expect_no_fault();
        EXPECT_EQ(s.r[eax], t.eax_out) << "case " << (&t - cases);
        EXPECT_EQ(s.ip, code_ip + t.ip_out) << "case " << (&t - cases);
    }
}

// BT BTS BTR BTC: CF is the bit; a register's bit number reaches memory
// beyond the operand, either way; an immediate stays within it.
TEST_F(machine_fixture, bit_tests) {
    struct {
        std::vector<u8> code;
        u32 bit;  // in CX (ECX)
        u32 addr; // the word changed
        u32 before, after;
        bool cf;
    } cases[] = {
        {{0x0F, 0xA3, 0x0F}, 3, 0x20, 0x0008, 0x0008, true},         // BT [BX], CX
        {{0x0F, 0xAB, 0x0F}, 17, 0x22, 0x0000, 0x0002, false},       // BTS: 2 bytes on
        {{0x0F, 0xB3, 0x0F}, u32(-1), 0x1E, 0x8000, 0x0000, true},   // BTR: bit -1 is before
        {{0x0F, 0xBB, 0x0F}, 0x20, 0x24, 0x0001, 0x0000, true},      // BTC
        {{0x66, 0x0F, 0xAB, 0x0F}, 33, 0x24, 0x0000, 0x0002, false}, // BTS dword
        {{0x0F, 0xBA, 0x2F, 0x11}, 0, 0x20, 0x0000, 0x0002, false},  // BTS [BX], 17: bit 1
    };
    for (auto& t : cases) {
        load(model::i386, t.code);
        s.r[ebx] = 0x20;
        s.r[ecx] = t.bit;
        poke(data_seg, t.addr, t.before, 2);
        step(s, *m);
        expect_no_fault();
        u32 i = u32(&t - cases);
        EXPECT_EQ(word(data_seg, t.addr), t.after) << "case " << i;
        EXPECT_EQ((s.flags & carry) != 0, t.cf) << "case " << i;
    }
}

TEST_F(machine_fixture, bsf_bsr_shld_shrd_imul) {
    struct {
        std::vector<u8> code;
        u32 eax, edx, ecx;
        u32 eax_out;
        u32 flags_mask, flags_out;
    } cases[] = {
        {{0x66, 0x0F, 0xBC, 0xC2}, 7, 0x00F00, 0, 8, zero, 0},     // BSF EAX, EDX
        {{0x66, 0x0F, 0xBD, 0xC2}, 7, 0x80000001, 0, 31, zero, 0}, // BSR
        {{0x66, 0x0F, 0xBC, 0xC2}, 7, 0, 0, 7, zero, zero},        // zero: dest kept
        {{0x66, 0x0F, 0xA4, 0xD0, 0x04}, 0x12345678, 0x9ABCDEF0, 0, 0x23456789, carry, carry},
        {{0x66, 0x0F, 0xAD, 0xD0}, 0x12345680, 0x9ABCDEF0, 8, 0xF0123456, carry, carry},
        {{0x0F, 0xA5, 0xD0}, 0x8001, 0x4000, 1, 0x0002, carry | overflow, carry | overflow},
        {{0x66, 0x0F, 0xAF, 0xC2}, 0x10000, 0x10000, 0, 0, carry | overflow, carry | overflow},
        {{0x66, 0x0F, 0xAF, 0xC2}, u32(-3), 7, 0, u32(-21), carry | overflow, 0},
        {{0x6B, 0xC2, 0xFD}, 0, 0x4000, 0, 0x4000, carry | overflow, carry | overflow},
    };
    for (auto& t : cases) {
        load(model::i386, t.code);
        s.r[eax] = t.eax;
        s.r[edx] = t.edx;
        s.r[ecx] = t.ecx;
        step(s, *m);
        expect_no_fault();
        u32 i = u32(&t - cases);
        EXPECT_EQ(s.r[eax], t.eax_out) << "case " << i << std::hex << " got " << s.r[eax];
        EXPECT_EQ(s.flags & t.flags_mask, t.flags_out) << "case " << i;
    }
}

TEST_F(machine_fixture, far_pointers_and_fs_gs) {
    load(model::i386,
         {0x0F, 0xB4, 0x07, 0x0F, 0xB5, 0x0F, 0x0F, 0xB2, 0x17, 0x0F, 0xA0, 0x0F, 0xA9});
    poke(data_seg, 0, 0x5678, 2);
    poke(data_seg, 2, 0x4000, 2);
    run(5);
    expect_no_fault();
    EXPECT_EQ(s.r[eax] & 0xFFFF, 0x5678u); // LFS AX
    EXPECT_EQ(s.r[ecx] & 0xFFFF, 0x5678u); // LGS CX
    EXPECT_EQ(s.r[edx] & 0xFFFF, 0x5678u); // LSS DX
    EXPECT_EQ(s.seg[fs], 0x4000);
    EXPECT_EQ(s.seg[ss], 0x4000);
    EXPECT_EQ(s.seg[gs], 0x4000); // PUSH FS, POP GS
}

// ---- flow with 66: 32-bit near and far returns, IRETD ----

TEST_F(machine_fixture, calls_and_returns_with_66) {
    // CALL rel32; at the target RET with 66 pops a dword.
    load(model::i386, {0x66, 0xE8, 0x10, 0x00, 0x00, 0x00});
    at(code_seg, code_ip + 0x16) = 0x66;
    at(code_seg, code_ip + 0x17) = 0xC3;
    step(s, *m);
    EXPECT_EQ(s.ip, code_ip + 0x16);
    EXPECT_EQ(s.r[esp], stack_top - 4);
    step(s, *m);
    EXPECT_EQ(s.ip, code_ip + 6);
    EXPECT_EQ(s.r[esp], stack_top);

    // CALL far 16:32, RETF with 66.
    load(model::i386, {0x66, 0x9A, 0x00, 0x02, 0x00, 0x00, 0x00, 0x11});
    at(0x1100, 0x200) = 0x66;
    at(0x1100, 0x201) = 0xCB;
    step(s, *m);
    EXPECT_EQ(s.seg[cs], 0x1100);
    EXPECT_EQ(s.ip, 0x200u);
    EXPECT_EQ(s.r[esp], stack_top - 8);
    step(s, *m);
    EXPECT_EQ(s.seg[cs], code_seg);
    EXPECT_EQ(s.ip, code_ip + 8);

    // IRETD pops EIP, CS and EFLAGS as dwords.
    load(model::i386, {0x66, 0xCF});
    s.r[esp] -= 12;
    poke(stack_seg, s.r[esp], 0x0300, 4);
    poke(stack_seg, s.r[esp] + 4, 0x1200, 4);
    poke(stack_seg, s.r[esp] + 8, 0x00000801, 4);
    step(s, *m);
    EXPECT_EQ(s.seg[cs], 0x1200);
    EXPECT_EQ(s.ip, 0x300u);
    EXPECT_EQ(s.flags, 0x0803u);
    EXPECT_EQ(s.r[esp], stack_top);

    // A 32-bit near jump beyond the segment faults.
    load(model::i386, {0x66, 0xE9, 0x00, 0x00, 0x01, 0x00});
    step(s, *m);
    expect_vector(13, code_ip);
}

TEST_F(machine_fixture, pusha_popa_enter_leave) {
    load(model::i386, {0x66, 0x60, 0x66, 0x61, 0xC8, 0x08, 0x00, 0x02, 0xC9});
    for (u32 r = 0; r < 8; ++r)
        if (r != esp)
            s.r[r] = 0x11111111 * (r + 1);
    step(s, *m); // PUSHAD
    EXPECT_EQ(s.r[esp], stack_top - 32);
    EXPECT_EQ(word(stack_seg, stack_top - 4), 0x1111u);    // EAX first
    EXPECT_EQ(word(stack_seg, stack_top - 20), stack_top); // ESP as it was
    s.r[eax] = 0;
    step(s, *m); // POPAD
    EXPECT_EQ(s.r[eax], 0x11111111u);
    EXPECT_EQ(s.r[esp], stack_top);
    s.r[ebp] = 0x0800;
    poke(stack_seg, 0x07FE, 0xBEEF, 2);
    step(s, *m); // ENTER 8, 2
    EXPECT_EQ(s.r[ebp], stack_top - 2);
    EXPECT_EQ(word(stack_seg, stack_top - 2), 0x0800u); // old BP
    EXPECT_EQ(word(stack_seg, stack_top - 4), 0xBEEFu); // the outer frame's pointer
    EXPECT_EQ(word(stack_seg, stack_top - 6), stack_top - 2);
    EXPECT_EQ(s.r[esp], stack_top - 6 - 8);
    step(s, *m); // LEAVE
    EXPECT_EQ(s.r[ebp], 0x0800u);
    EXPECT_EQ(s.r[esp], stack_top);
}

// ---- strings ----

TEST_F(machine_fixture, repeated_strings) {
    // REP MOVSB, forwards.
    load(model::i8086, {0xF3, 0xA4});
    for (u32 i = 0; i < 5; ++i)
        at(data_seg, 0x10 + i) = u8('a' + i);
    s.r[esi] = 0x10;
    s.r[edi] = 0x40;
    s.r[ecx] = 5;
    finish();
    EXPECT_EQ(std::memcmp(&at(data_seg, 0x40), "abcde", 5), 0);
    EXPECT_EQ(s.r[ecx], 0u);
    EXPECT_EQ(s.r[edi], 0x45u);
    EXPECT_EQ(s.ip, code_ip + 2);

    // REPNE SCASB stops at the match, with ZF set and CX counting it.
    load(model::i8086, {0xF2, 0xAE});
    std::memcpy(&at(data_seg, 0x40), "hello", 5);
    s.r[eax] = 'l';
    s.r[edi] = 0x40;
    s.r[ecx] = 10;
    finish();
    EXPECT_EQ(s.r[edi], 0x43u);
    EXPECT_EQ(s.r[ecx], 7u);
    EXPECT_TRUE(s.flags & zero);

    // REPE CMPSW backwards stops at the first difference.
    load(model::i286, {0xFD, 0xF3, 0xA7});
    poke(data_seg, 0x20, 0x1111, 2);
    poke(data_seg, 0x22, 0x2222, 2);
    poke(data_seg, 0x50, 0x1110, 2);
    poke(data_seg, 0x52, 0x2222, 2);
    s.r[esi] = 0x22;
    s.r[edi] = 0x52;
    s.r[ecx] = 5;
    step(s, *m);
    finish();
    EXPECT_EQ(s.r[ecx], 3u);
    EXPECT_EQ(s.r[esi], 0x1Eu);
    EXPECT_FALSE(s.flags & zero);

    // STOSD with 32-bit addressing: EDI and ECX.
    load(model::i386, {0xF3, 0x66, 0x67, 0xAB});
    s.r[eax] = 0xDEADBEEF;
    s.r[edi] = 0x100;
    s.r[ecx] = 0x2;
    finish();
    EXPECT_EQ(word(data_seg, 0x104) | word(data_seg, 0x106) << 16, 0xDEADBEEFu);
    EXPECT_EQ(s.r[edi], 0x108u);
    EXPECT_EQ(s.r[ecx], 0u);
}

// A repeated string instruction does one round a step and stays on its
// first prefix while rounds remain, so a budget of steps counts rounds, a
// trap or a fault comes between rounds and SI, DI and CX show the progress.
struct round_case {
    model kind;
    std::vector<u8> code;
    u32 cx, di, flags;
    u32 steps;
    u32 cx_out, si_out, di_out;
    u32 vector, pushed_ip; // vector 0: none, and IP is pushed_ip
};

class rounds : public machine_fixture, public ::testing::WithParamInterface<round_case> {};

TEST_P(rounds, one_round_a_step) {
    const round_case& t = GetParam();
    load(t.kind, t.code);
    std::memcpy(&at(data_seg, 0x10), "abcabd", 6);
    s.r[esi] = 0x10;
    s.r[edi] = t.di;
    s.r[ecx] = t.cx;
    s.flags |= t.flags;
    run(t.steps);
    EXPECT_EQ(s.r[ecx], t.cx_out);
    EXPECT_EQ(s.r[esi], t.si_out);
    EXPECT_EQ(s.r[edi], t.di_out);
    if (t.vector != 0) {
        expect_vector(t.vector, t.pushed_ip);
    } else {
        expect_no_fault();
        EXPECT_EQ(s.ip, t.pushed_ip);
    }
}

INSTANTIATE_TEST_SUITE_P(
    strings, rounds,
    ::testing::Values(
        // ES: REP MOVSB: after one round IP is on the override, the first byte.
        round_case{model::i8086, {0x26, 0xF3, 0xA4}, 3, 0x40, 0, 1, 2, 0x11, 0x41, 0, code_ip},
        round_case{model::i8086, {0x26, 0xF3, 0xA4}, 3, 0x40, 0, 2, 1, 0x12, 0x42, 0, code_ip},
        round_case{model::i8086, {0x26, 0xF3, 0xA4}, 3, 0x40, 0, 3, 0, 0x13, 0x43, 0, code_ip + 3},
        // CX = 0: no round, and on to the next instruction.
        round_case{model::i286, {0xF3, 0xA4}, 0, 0x40, 0, 1, 0, 0x10, 0x40, 0, code_ip + 2},
        // REPE CMPSB ends at the round that differs, with rounds left in CX.
        round_case{model::i386, {0xF3, 0xA6}, 9, 0x13, 0, 2, 7, 0x12, 0x15, 0, code_ip},
        round_case{model::i386, {0xF3, 0xA6}, 9, 0x13, 0, 3, 6, 0x13, 0x16, 0, code_ip + 2},
        // With TF set, a trap after each round, back to the instruction.
        round_case{model::i8086, {0xF3, 0xAA}, 2, 0x40, trap, 1, 1, 0x10, 0x41, 1, code_ip},
        // REP STOSW faults at FFFF on its second round: the first one stays,
        // and the 80286 has moved DI on and counted CX down twice for the
        // second, as a real one does.
        round_case{model::i286, {0xF3, 0xAB}, 3, 0xFFFD, 0, 2, 0, 0x10, 0x0001, 13, code_ip},
        // The 80386 keeps the rounds before the fault alone.
        round_case{model::i386, {0xF3, 0xAB}, 3, 0xFFFD, 0, 2, 2, 0x10, 0xFFFF, 13, code_ip},
        // A 32-bit count: one round a step too.
        round_case{
            model::i386, {0x67, 0xF3, 0xAD}, 0x10001, 0, 0, 1, 0x10000, 0x12, 0, 0, code_ip}));

// A word string access at offset FFFF faults on the 80286 after it has moved
// on SI or DI for each access it began, the faulting one included, and
// counted CX down ahead, as a real one was seen to: CMPS reads ES:DI first,
// a fault on a store counts the round twice. The 80386 keeps neither.
struct part_way_case {
    model kind;
    std::vector<u8> code;
    u32 si, di, cx;
    u32 si_out, di_out, cx_out;
};

class part_way : public machine_fixture, public ::testing::WithParamInterface<part_way_case> {};

TEST_P(part_way, string_fault) {
    const part_way_case& t = GetParam();
    load(t.kind, t.code);
    s.r[esi] = t.si;
    s.r[edi] = t.di;
    s.r[ecx] = t.cx;
    step(s, *m);
    expect_vector(13, code_ip);
    EXPECT_EQ(s.r[esi], t.si_out);
    EXPECT_EQ(s.r[edi], t.di_out);
    EXPECT_EQ(s.r[ecx], t.cx_out);
}

INSTANTIATE_TEST_SUITE_P(
    models, part_way,
    ::testing::Values(
        part_way_case{model::i286, {0xA5}, 0xFFFF, 0x10, 5, 0x0001, 0x10, 5}, // MOVSW: the read
        part_way_case{model::i286, {0xA5}, 0x10, 0xFFFF, 5, 0x12, 0x0001, 5}, // and the store
        part_way_case{model::i286, {0xA7}, 0xFFFF, 0x10, 5, 0x0001, 0x12, 5}, // CMPSW: [SI] second
        part_way_case{model::i286, {0xA7}, 0x10, 0xFFFF, 5, 0x10, 0x0001, 5}, // [DI] first
        part_way_case{model::i286, {0xF3, 0xA5}, 0x10, 0xFFFF, 5, 0x12, 0x0001, 3},
        part_way_case{model::i286, {0xF3, 0xAD}, 0xFFFF, 0x10, 5, 0x0001, 0x10, 4}, // REP LODSW
        part_way_case{model::i286, {0xF3, 0xA7}, 0x10, 0xFFFF, 5, 0x10, 0x0001, 5},
        part_way_case{model::i286, {0xF3, 0xAF}, 0x10, 0xFFFF, 5, 0x10, 0x0001, 4}, // REPE SCASW
        part_way_case{model::i386, {0xF3, 0xA5}, 0x10, 0xFFFF, 5, 0x10, 0xFFFF, 5}));

// LOOP counts ECX under 67; JCXZ tests it.
TEST_F(machine_fixture, loop_with_address_size) {
    load(model::i386, {0x67, 0xE2, 0xFD});
    s.r[ecx] = 0x10001;
    step(s, *m);
    EXPECT_EQ(s.r[ecx], 0x10000u);
    EXPECT_EQ(s.ip, code_ip); // taken
    load(model::i386, {0xE2, 0xFE});
    s.r[ecx] = 0x10001;
    step(s, *m);
    EXPECT_EQ(s.r[ecx], 0x10000u);
    EXPECT_EQ(s.ip, code_ip + 2); // CX reached 0
    load(model::i386, {0x67, 0xE3, 0x10});
    s.r[ecx] = 0x10000;
    step(s, *m);
    EXPECT_EQ(s.ip, code_ip + 3); // ECX is not 0
}

// ---- decimal ----

TEST_F(machine_fixture, decimal_adjust) {
    struct {
        model kind;
        u8 op;
        u32 ax, flags_in, ax_out, flags_mask, flags_out;
    } cases[] = {
        {model::i386, 0x27, 0x0F, 0, 0x15, carry | adjust, adjust}, // DAA
        {model::i386, 0x27, 0x9A, 0, 0x00, carry | adjust | zero, carry | adjust | zero},
        {model::i386, 0x2F, 0x0F, 0, 0x09, carry | adjust, adjust}, // DAS
        {model::i386, 0x2F, 0x00, carry, 0xA0, carry, carry},
        {model::i8086, 0x37, 0x00FF, 0, 0x0105, carry | adjust, carry | adjust}, // AAA
        {model::i386, 0x37, 0x00FF, 0, 0x0205, carry | adjust, carry | adjust},  // AX + 106h
        {model::i8086, 0x3F, 0x0200, adjust, 0x010A, carry, carry}, // AAS, byte by byte
        {model::i386, 0x3F, 0x0200, adjust, 0x000A, carry, carry},  // AX - 106h
        // DAS keeps the borrow of AL - 6 on the 386; the 8086 clears it.
        {model::i386, 0x2F, 0x00, adjust, 0xFA, carry | adjust, carry | adjust},
        {model::i8086, 0x2F, 0x00, adjust, 0xFA, carry | adjust, adjust},
    };
    for (auto& t : cases) {
        load(t.kind, {t.op});
        s.r[eax] = t.ax;
        s.flags |= t.flags_in;
        step(s, *m);
        u32 i = u32(&t - cases);
        EXPECT_EQ(s.r[eax], t.ax_out) << "case " << i << std::hex << " " << s.r[eax];
        EXPECT_EQ(s.flags & t.flags_mask, t.flags_out) << "case " << i;
    }
    load(model::i8086, {0xD4, 0x0A, 0xD5, 0x0A}); // AAM, AAD
    s.r[eax] = 0x3F;
    step(s, *m);
    EXPECT_EQ(s.r[eax], 0x0603u);
    step(s, *m);
    EXPECT_EQ(s.r[eax], 0x003Fu);
}

// ---- memory ----

// Writes into the ROM are lost; linear addresses wrap at 1 MiB.
TEST_F(machine_fixture, rom_and_wrap) {
    load(model::i8086, {0xA3, 0x00, 0x00, 0xA3, 0x20, 0x00});
    s.r[eax] = 0xABCD;
    s.seg[ds] = 0xF000;
    step(s, *m);
    EXPECT_EQ(word(0xF000, 0), 0u);
    s.seg[ds] = 0xFFFF; // FFFF:0020 is 0000:0010
    step(s, *m);
    EXPECT_EQ(word(0, 0x10), 0xABCDu);
}

TEST_F(machine_fixture, io_reads_all_ones_and_hlt_stops) {
    load(model::i386, {0xE4, 0x60, 0x66, 0xED, 0xE6, 0x20, 0xF4});
    EXPECT_TRUE(step(s, *m));
    EXPECT_EQ(s.r[eax], 0xFFu);
    EXPECT_TRUE(step(s, *m));
    EXPECT_EQ(s.r[eax], 0xFFFFFFFFu);
    EXPECT_TRUE(step(s, *m));
    EXPECT_FALSE(step(s, *m));
    EXPECT_TRUE(s.halted);
    u32 ip = s.ip;
    EXPECT_FALSE(step(s, *m));
    EXPECT_EQ(s.ip, ip);
}

// Coprocessor instructions: INT 7 on the 80286 and 80386; the older
// processors skip them with their operand.
TEST_F(machine_fixture, escape_without_coprocessor) {
    for (model k : {model::i8086, model::i80186, model::i286, model::i386}) {
        load(k, {0xD9, 0x46, 0x02}); // FLD dword [BP+2]
        step(s, *m);
        if (k >= model::i286) {
            expect_vector(7, code_ip);
        } else {
            expect_no_fault();
            EXPECT_EQ(s.ip, code_ip + 3);
        }
    }
}

// Whatever the bytes, a step returns, and nothing is written at or above
// the ROM.
TEST_F(machine_fixture, random_bytes_never_hold_the_host) {
    std::mt19937 random(1);
    for (model k : {model::i8086, model::i80186, model::i286, model::i386}) {
        load(k, {});
        for (u32 a = 0x400; a < 0xF0000; ++a)
            m->bytes[a] = u8(random());
        for (u32 a = 0xF0000; a < 0x100000; ++a)
            m->bytes[a] = 0x5A;
        for (int i = 0; i < 200000; ++i) {
            if (!step(s, *m)) {
                s.halted = false;
                s.ip = random() & 0xFFFF;
            }
        }
        u32 changed = 0;
        for (u32 a = 0xF0000; a < 0x100000; ++a)
            changed += m->bytes[a] != 0x5A;
        EXPECT_EQ(changed, 0u) << name(k);
        EXPECT_LE(s.ip, 0xFFFFu) << name(k);
    }
}

} // namespace
