// SPDX-License-Identifier: MIT
#include "wasm_to_8086/opcodes.h"

#include <array>

namespace wasm_to_8086 {
namespace {

constexpr const char* floats = "floating point is not translated";
constexpr const char* references = "reference types are not translated";
constexpr const char* exceptions = "exception handling is not translated";
constexpr const char* tail_calls = "tail calls are not translated";
constexpr const char* passive_data = "passive data segments are not translated";
constexpr const char* tables = "table instructions are not translated";

using im = immediate;

struct listed {
    std::uint32_t opcode;
    opcode_entry entry;
};

// Every opcode of the core instruction set and of FCh's prefix, in opcode order.
constexpr listed listing[] = {
    {0x00, {"unreachable", im::none, lower_control, nullptr}},
    {0x01, {"nop", im::none, lower_control, nullptr}},
    {0x02, {"block", im::block_type, lower_control, nullptr}},
    {0x03, {"loop", im::block_type, lower_control, nullptr}},
    {0x04, {"if", im::block_type, lower_control, nullptr}},
    {0x05, {"else", im::none, lower_control, nullptr}},
    {0x06, {"try", im::block_type, nullptr, exceptions}},
    {0x07, {"catch", im::none, nullptr, exceptions}},
    {0x08, {"throw", im::none, nullptr, exceptions}},
    {0x09, {"rethrow", im::none, nullptr, exceptions}},
    {0x0B, {"end", im::none, lower_control, nullptr}},
    {0x0C, {"br", im::label, lower_control, nullptr}},
    {0x0D, {"br_if", im::label, lower_control, nullptr}},
    {0x0E, {"br_table", im::label_table, lower_control, nullptr}},
    {0x0F, {"return", im::none, lower_control, nullptr}},
    {0x10, {"call", im::function, lower_call, nullptr}},
    {0x11, {"call_indirect", im::call_indirect, lower_call, nullptr}},
    {0x12, {"return_call", im::function, nullptr, tail_calls}},
    {0x13, {"return_call_indirect", im::call_indirect, nullptr, tail_calls}},
    {0x1A, {"drop", im::none, lower_parametric, nullptr}},
    {0x1B, {"select", im::none, lower_parametric, nullptr}},
    {0x1C, {"select", im::value_types, lower_parametric, nullptr}},
    {0x20, {"local.get", im::local, lower_variable, nullptr}},
    {0x21, {"local.set", im::local, lower_variable, nullptr}},
    {0x22, {"local.tee", im::local, lower_variable, nullptr}},
    {0x23, {"global.get", im::global, lower_variable, nullptr}},
    {0x24, {"global.set", im::global, lower_variable, nullptr}},
    {0x25, {"table.get", im::label, nullptr, references}},
    {0x26, {"table.set", im::label, nullptr, references}},
    {0x28, {"i32.load", im::memory_argument, lower_memory, nullptr}},
    {0x29, {"i64.load", im::memory_argument, lower_memory, nullptr}},
    {0x2A, {"f32.load", im::memory_argument, nullptr, floats}},
    {0x2B, {"f64.load", im::memory_argument, nullptr, floats}},
    {0x2C, {"i32.load8_s", im::memory_argument, lower_memory, nullptr}},
    {0x2D, {"i32.load8_u", im::memory_argument, lower_memory, nullptr}},
    {0x2E, {"i32.load16_s", im::memory_argument, lower_memory, nullptr}},
    {0x2F, {"i32.load16_u", im::memory_argument, lower_memory, nullptr}},
    {0x30, {"i64.load8_s", im::memory_argument, lower_memory, nullptr}},
    {0x31, {"i64.load8_u", im::memory_argument, lower_memory, nullptr}},
    {0x32, {"i64.load16_s", im::memory_argument, lower_memory, nullptr}},
    {0x33, {"i64.load16_u", im::memory_argument, lower_memory, nullptr}},
    {0x34, {"i64.load32_s", im::memory_argument, lower_memory, nullptr}},
    {0x35, {"i64.load32_u", im::memory_argument, lower_memory, nullptr}},
    {0x36, {"i32.store", im::memory_argument, lower_memory, nullptr}},
    {0x37, {"i64.store", im::memory_argument, lower_memory, nullptr}},
    {0x38, {"f32.store", im::memory_argument, nullptr, floats}},
    {0x39, {"f64.store", im::memory_argument, nullptr, floats}},
    {0x3A, {"i32.store8", im::memory_argument, lower_memory, nullptr}},
    {0x3B, {"i32.store16", im::memory_argument, lower_memory, nullptr}},
    {0x3C, {"i64.store8", im::memory_argument, lower_memory, nullptr}},
    {0x3D, {"i64.store16", im::memory_argument, lower_memory, nullptr}},
    {0x3E, {"i64.store32", im::memory_argument, lower_memory, nullptr}},
    {0x3F, {"memory.size", im::memory_index, lower_memory, nullptr}},
    {0x40, {"memory.grow", im::memory_index, lower_memory, nullptr}},
    {0x41, {"i32.const", im::i32, lower_constant, nullptr}},
    {0x42, {"i64.const", im::i64, lower_constant, nullptr}},
    {0x43, {"f32.const", im::none, nullptr, floats}},
    {0x44, {"f64.const", im::none, nullptr, floats}},
    {0x45, {"i32.eqz", im::none, lower_i32_unary, nullptr}},
    {0x46, {"i32.eq", im::none, lower_i32_compare, nullptr}},
    {0x47, {"i32.ne", im::none, lower_i32_compare, nullptr}},
    {0x48, {"i32.lt_s", im::none, lower_i32_compare, nullptr}},
    {0x49, {"i32.lt_u", im::none, lower_i32_compare, nullptr}},
    {0x4A, {"i32.gt_s", im::none, lower_i32_compare, nullptr}},
    {0x4B, {"i32.gt_u", im::none, lower_i32_compare, nullptr}},
    {0x4C, {"i32.le_s", im::none, lower_i32_compare, nullptr}},
    {0x4D, {"i32.le_u", im::none, lower_i32_compare, nullptr}},
    {0x4E, {"i32.ge_s", im::none, lower_i32_compare, nullptr}},
    {0x4F, {"i32.ge_u", im::none, lower_i32_compare, nullptr}},
    {0x50, {"i64.eqz", im::none, lower_i64_unary, nullptr}},
    {0x51, {"i64.eq", im::none, lower_i64_compare, nullptr}},
    {0x52, {"i64.ne", im::none, lower_i64_compare, nullptr}},
    {0x53, {"i64.lt_s", im::none, lower_i64_compare, nullptr}},
    {0x54, {"i64.lt_u", im::none, lower_i64_compare, nullptr}},
    {0x55, {"i64.gt_s", im::none, lower_i64_compare, nullptr}},
    {0x56, {"i64.gt_u", im::none, lower_i64_compare, nullptr}},
    {0x57, {"i64.le_s", im::none, lower_i64_compare, nullptr}},
    {0x58, {"i64.le_u", im::none, lower_i64_compare, nullptr}},
    {0x59, {"i64.ge_s", im::none, lower_i64_compare, nullptr}},
    {0x5A, {"i64.ge_u", im::none, lower_i64_compare, nullptr}},
    {0x5B, {"f32.eq", im::none, nullptr, floats}},
    {0x5C, {"f32.ne", im::none, nullptr, floats}},
    {0x5D, {"f32.lt", im::none, nullptr, floats}},
    {0x5E, {"f32.gt", im::none, nullptr, floats}},
    {0x5F, {"f32.le", im::none, nullptr, floats}},
    {0x60, {"f32.ge", im::none, nullptr, floats}},
    {0x61, {"f64.eq", im::none, nullptr, floats}},
    {0x62, {"f64.ne", im::none, nullptr, floats}},
    {0x63, {"f64.lt", im::none, nullptr, floats}},
    {0x64, {"f64.gt", im::none, nullptr, floats}},
    {0x65, {"f64.le", im::none, nullptr, floats}},
    {0x66, {"f64.ge", im::none, nullptr, floats}},
    {0x67, {"i32.clz", im::none, lower_i32_unary, nullptr}},
    {0x68, {"i32.ctz", im::none, lower_i32_unary, nullptr}},
    {0x69, {"i32.popcnt", im::none, lower_i32_unary, nullptr}},
    {0x6A, {"i32.add", im::none, lower_i32_binary, nullptr}},
    {0x6B, {"i32.sub", im::none, lower_i32_binary, nullptr}},
    {0x6C, {"i32.mul", im::none, lower_i32_binary, nullptr}},
    {0x6D, {"i32.div_s", im::none, lower_i32_binary, nullptr}},
    {0x6E, {"i32.div_u", im::none, lower_i32_binary, nullptr}},
    {0x6F, {"i32.rem_s", im::none, lower_i32_binary, nullptr}},
    {0x70, {"i32.rem_u", im::none, lower_i32_binary, nullptr}},
    {0x71, {"i32.and", im::none, lower_i32_binary, nullptr}},
    {0x72, {"i32.or", im::none, lower_i32_binary, nullptr}},
    {0x73, {"i32.xor", im::none, lower_i32_binary, nullptr}},
    {0x74, {"i32.shl", im::none, lower_i32_binary, nullptr}},
    {0x75, {"i32.shr_s", im::none, lower_i32_binary, nullptr}},
    {0x76, {"i32.shr_u", im::none, lower_i32_binary, nullptr}},
    {0x77, {"i32.rotl", im::none, lower_i32_binary, nullptr}},
    {0x78, {"i32.rotr", im::none, lower_i32_binary, nullptr}},
    {0x79, {"i64.clz", im::none, lower_i64_unary, nullptr}},
    {0x7A, {"i64.ctz", im::none, lower_i64_unary, nullptr}},
    {0x7B, {"i64.popcnt", im::none, lower_i64_unary, nullptr}},
    {0x7C, {"i64.add", im::none, lower_i64_binary, nullptr}},
    {0x7D, {"i64.sub", im::none, lower_i64_binary, nullptr}},
    {0x7E, {"i64.mul", im::none, lower_i64_binary, nullptr}},
    {0x7F, {"i64.div_s", im::none, lower_i64_binary, nullptr}},
    {0x80, {"i64.div_u", im::none, lower_i64_binary, nullptr}},
    {0x81, {"i64.rem_s", im::none, lower_i64_binary, nullptr}},
    {0x82, {"i64.rem_u", im::none, lower_i64_binary, nullptr}},
    {0x83, {"i64.and", im::none, lower_i64_binary, nullptr}},
    {0x84, {"i64.or", im::none, lower_i64_binary, nullptr}},
    {0x85, {"i64.xor", im::none, lower_i64_binary, nullptr}},
    {0x86, {"i64.shl", im::none, lower_i64_binary, nullptr}},
    {0x87, {"i64.shr_s", im::none, lower_i64_binary, nullptr}},
    {0x88, {"i64.shr_u", im::none, lower_i64_binary, nullptr}},
    {0x89, {"i64.rotl", im::none, lower_i64_binary, nullptr}},
    {0x8A, {"i64.rotr", im::none, lower_i64_binary, nullptr}},
    {0x8B, {"f32.abs", im::none, nullptr, floats}},
    {0x8C, {"f32.neg", im::none, nullptr, floats}},
    {0x8D, {"f32.ceil", im::none, nullptr, floats}},
    {0x8E, {"f32.floor", im::none, nullptr, floats}},
    {0x8F, {"f32.trunc", im::none, nullptr, floats}},
    {0x90, {"f32.nearest", im::none, nullptr, floats}},
    {0x91, {"f32.sqrt", im::none, nullptr, floats}},
    {0x92, {"f32.add", im::none, nullptr, floats}},
    {0x93, {"f32.sub", im::none, nullptr, floats}},
    {0x94, {"f32.mul", im::none, nullptr, floats}},
    {0x95, {"f32.div", im::none, nullptr, floats}},
    {0x96, {"f32.min", im::none, nullptr, floats}},
    {0x97, {"f32.max", im::none, nullptr, floats}},
    {0x98, {"f32.copysign", im::none, nullptr, floats}},
    {0x99, {"f64.abs", im::none, nullptr, floats}},
    {0x9A, {"f64.neg", im::none, nullptr, floats}},
    {0x9B, {"f64.ceil", im::none, nullptr, floats}},
    {0x9C, {"f64.floor", im::none, nullptr, floats}},
    {0x9D, {"f64.trunc", im::none, nullptr, floats}},
    {0x9E, {"f64.nearest", im::none, nullptr, floats}},
    {0x9F, {"f64.sqrt", im::none, nullptr, floats}},
    {0xA0, {"f64.add", im::none, nullptr, floats}},
    {0xA1, {"f64.sub", im::none, nullptr, floats}},
    {0xA2, {"f64.mul", im::none, nullptr, floats}},
    {0xA3, {"f64.div", im::none, nullptr, floats}},
    {0xA4, {"f64.min", im::none, nullptr, floats}},
    {0xA5, {"f64.max", im::none, nullptr, floats}},
    {0xA6, {"f64.copysign", im::none, nullptr, floats}},
    {0xA7, {"i32.wrap_i64", im::none, lower_conversion, nullptr}},
    {0xA8, {"i32.trunc_f32_s", im::none, nullptr, floats}},
    {0xA9, {"i32.trunc_f32_u", im::none, nullptr, floats}},
    {0xAA, {"i32.trunc_f64_s", im::none, nullptr, floats}},
    {0xAB, {"i32.trunc_f64_u", im::none, nullptr, floats}},
    {0xAC, {"i64.extend_i32_s", im::none, lower_conversion, nullptr}},
    {0xAD, {"i64.extend_i32_u", im::none, lower_conversion, nullptr}},
    {0xAE, {"i64.trunc_f32_s", im::none, nullptr, floats}},
    {0xAF, {"i64.trunc_f32_u", im::none, nullptr, floats}},
    {0xB0, {"i64.trunc_f64_s", im::none, nullptr, floats}},
    {0xB1, {"i64.trunc_f64_u", im::none, nullptr, floats}},
    {0xB2, {"f32.convert_i32_s", im::none, nullptr, floats}},
    {0xB3, {"f32.convert_i32_u", im::none, nullptr, floats}},
    {0xB4, {"f32.convert_i64_s", im::none, nullptr, floats}},
    {0xB5, {"f32.convert_i64_u", im::none, nullptr, floats}},
    {0xB6, {"f32.demote_f64", im::none, nullptr, floats}},
    {0xB7, {"f64.convert_i32_s", im::none, nullptr, floats}},
    {0xB8, {"f64.convert_i32_u", im::none, nullptr, floats}},
    {0xB9, {"f64.convert_i64_s", im::none, nullptr, floats}},
    {0xBA, {"f64.convert_i64_u", im::none, nullptr, floats}},
    {0xBB, {"f64.promote_f32", im::none, nullptr, floats}},
    {0xBC, {"i32.reinterpret_f32", im::none, nullptr, floats}},
    {0xBD, {"i64.reinterpret_f64", im::none, nullptr, floats}},
    {0xBE, {"f32.reinterpret_i32", im::none, nullptr, floats}},
    {0xBF, {"f64.reinterpret_i64", im::none, nullptr, floats}},
    {0xC0, {"i32.extend8_s", im::none, lower_i32_unary, nullptr}},
    {0xC1, {"i32.extend16_s", im::none, lower_i32_unary, nullptr}},
    {0xC2, {"i64.extend8_s", im::none, lower_i64_unary, nullptr}},
    {0xC3, {"i64.extend16_s", im::none, lower_i64_unary, nullptr}},
    {0xC4, {"i64.extend32_s", im::none, lower_i64_unary, nullptr}},
    {0xD0, {"ref.null", im::none, nullptr, references}},
    {0xD1, {"ref.is_null", im::none, nullptr, references}},
    {0xD2, {"ref.func", im::none, nullptr, references}},
    {0xFD, {"a vector instruction", im::none, nullptr, "vectors are not translated"}},
    {0xFE, {"an atomic instruction", im::none, nullptr, "threads are not translated"}},
    {0xFC00, {"i32.trunc_sat_f32_s", im::none, nullptr, floats}},
    {0xFC01, {"i32.trunc_sat_f32_u", im::none, nullptr, floats}},
    {0xFC02, {"i32.trunc_sat_f64_s", im::none, nullptr, floats}},
    {0xFC03, {"i32.trunc_sat_f64_u", im::none, nullptr, floats}},
    {0xFC04, {"i64.trunc_sat_f32_s", im::none, nullptr, floats}},
    {0xFC05, {"i64.trunc_sat_f32_u", im::none, nullptr, floats}},
    {0xFC06, {"i64.trunc_sat_f64_s", im::none, nullptr, floats}},
    {0xFC07, {"i64.trunc_sat_f64_u", im::none, nullptr, floats}},
    {0xFC08, {"memory.init", im::none, nullptr, passive_data}},
    {0xFC09, {"data.drop", im::none, nullptr, passive_data}},
    {0xFC0A, {"memory.copy", im::two_memory_indices, lower_bulk_memory, nullptr}},
    {0xFC0B, {"memory.fill", im::memory_index, lower_bulk_memory, nullptr}},
    {0xFC0C, {"table.init", im::none, nullptr, tables}},
    {0xFC0D, {"elem.drop", im::none, nullptr, tables}},
    {0xFC0E, {"table.copy", im::none, nullptr, tables}},
    {0xFC0F, {"table.grow", im::none, nullptr, tables}},
    {0xFC10, {"table.size", im::none, nullptr, tables}},
    {0xFC11, {"table.fill", im::none, nullptr, tables}},
};

constexpr std::uint32_t prefixed_count = 18;

struct table {
    std::array<opcode_entry, 256> plain{};
    std::array<opcode_entry, prefixed_count> prefixed{};
};

constexpr table make_table() {
    table t{};
    for (const listed& l : listing) {
        if (l.opcode >= 0xFC00) {
            t.prefixed[l.opcode - 0xFC00] = l.entry;
        } else {
            t.plain[l.opcode] = l.entry;
        }
    }
    return t;
}

constexpr table the_table = make_table();
constexpr opcode_entry unknown{nullptr, im::none, nullptr, "unknown opcode"};

} // namespace

const opcode_entry& opcode_of(std::uint8_t byte, std::uint32_t sub) {
    if (byte == 0xFC) {
        if (sub < prefixed_count) {
            return the_table.prefixed[sub];
        }
        return unknown;
    }
    const opcode_entry& e = the_table.plain[byte];
    return e.name != nullptr ? e : unknown;
}

} // namespace wasm_to_8086
