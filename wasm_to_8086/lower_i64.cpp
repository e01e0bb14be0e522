// SPDX-License-Identifier: MIT
// i64 operations on their slots: add, subtract, the logic operations and
// equality inline, a word at a time through AX; the rest through the
// run-time, which takes the first operand's slot in SI (and gives the result
// there) and the second's in DI. Conversions between i32 and i64.
#include "wasm_to_8086/lowering.h"

namespace wasm_to_8086 {
namespace {

bool check_operands(function_context& f, std::size_t n, value_type type) {
    if (f.stack.size() < f.blocks.back().height + n) {
        refuse(f, "too few operands");
        return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
        if (f.stack[f.stack.size() - k].type != type) {
            refuse(f,
                   type == value_type::i64 ? "i64 operands expected" : "an i32 operand expected");
            return false;
        }
    }
    return true;
}

std::string word(const function_context& f, std::size_t depth, int w) {
    return memory_word(slot_offset(f, depth) + 2 * w);
}

void point_at_operands(function_context& f, std::size_t a) {
    emit(f.code, "lea si,%s", word(f, a, 0).c_str());
    emit(f.code, "lea di,%s", word(f, a + 1, 0).c_str());
}

// ZF set if the i64 at `depth` is zero (with `other`, if the two are equal).
void zero_test(function_context& f, std::size_t depth, const std::size_t* other) {
    for (int w = 0; w < 4; ++w) {
        const char* reg = w == 0 ? "ax" : "dx";
        emit(f.code, "mov %s,%s", reg, word(f, depth, w).c_str());
        if (other != nullptr) {
            emit(f.code, "xor %s,%s", reg, word(f, *other, w).c_str());
        }
        if (w > 0) {
            emit(f.code, "or ax,dx");
        }
    }
}

} // namespace

void lower_i64_compare(function_context& f, const instruction& i) {
    if (!check_operands(f, 2, value_type::i64)) {
        return;
    }
    spill_register(f);
    const std::size_t b = top(f);
    const std::size_t a = b - 1;
    if (i.opcode == 0x51 || i.opcode == 0x52) {
        zero_test(f, a, &b);
        result_in_flags(f, 2, i.opcode == 0x51 ? if_zero : if_not_zero);
        return;
    }
    // 53h lt_s, 54h lt_u, 55h gt_s, 56h gt_u, 57h le_s, 58h le_u, 59h ge_s, 5Ah ge_u.
    static const condition jumps[] = {if_below, if_above, if_not_above, if_not_below};
    const bool is_signed = (i.opcode & 1) != 0;
    use_piece(f, "i64_compare");
    point_at_operands(f, a);
    call_on_slots(f, is_signed ? "__i64_compare_s" : "__i64_compare_u");
    result_in_flags(f, 2, jumps[(i.opcode - 0x53) / 2]);
}

void lower_i64_unary(function_context& f, const instruction& i) {
    if (!check_operands(f, 1, value_type::i64)) {
        return;
    }
    spill_register(f);
    const std::size_t a = top(f);
    switch (i.opcode) {
    case 0x50:
        zero_test(f, a, nullptr);
        result_in_flags(f, 1, if_zero);
        return;
    case 0x79:
    case 0x7A:
    case 0x7B:
        use_piece(f, "i64_bits");
        emit(f.code, "lea si,%s", word(f, a, 0).c_str());
        call_on_slots(f, i.opcode == 0x79 ? "__i64_clz"
                                          : (i.opcode == 0x7A ? "__i64_ctz" : "__i64_popcnt"));
        return;
    default: { // C2h extend8_s, C3h extend16_s, C4h extend32_s
        int from = 0;
        if (i.opcode == 0xC2) {
            emit(f.code, "mov al,%s", word(f, a, 0).c_str());
            emit(f.code, "cbw");
        } else if (i.opcode == 0xC3) {
            emit(f.code, "mov ax,%s", word(f, a, 0).c_str());
        } else {
            emit(f.code, "mov ax,%s", word(f, a, 1).c_str());
            from = 1;
        }
        emit(f.code, "cwd");
        if (from == 0) {
            emit(f.code, "mov %s,ax", word(f, a, 0).c_str());
            emit(f.code, "mov %s,dx", word(f, a, 1).c_str());
        }
        emit(f.code, "mov %s,dx", word(f, a, 2).c_str());
        emit(f.code, "mov %s,dx", word(f, a, 3).c_str());
        return;
    }
    }
}

void lower_i64_binary(function_context& f, const instruction& i) {
    if (!check_operands(f, 2, value_type::i64)) {
        return;
    }
    spill_register(f);
    const std::size_t b = top(f);
    const std::size_t a = b - 1;
    static const char* const inline_ops[][2] = {
        {"add", "adc"},     {"sub", "sbb"},     {nullptr, nullptr}, {nullptr, nullptr},
        {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, {"and", "and"},
        {"or", "or"},       {"xor", "xor"}};
    const std::uint32_t k = i.opcode - 0x7C;
    if (k < 10 && inline_ops[k][0] != nullptr) {
        for (int w = 0; w < 4; ++w) {
            emit(f.code, "mov ax,%s", word(f, b, w).c_str());
            emit(f.code, "%s %s,ax", inline_ops[k][w == 0 ? 0 : 1], word(f, a, w).c_str());
        }
    } else {
        static const char* const helpers[] = {
            nullptr,       nullptr,       "__i64_mul",   "__i64_div_s", "__i64_div_u",
            "__i64_rem_s", "__i64_rem_u", nullptr,       nullptr,       nullptr,
            "__i64_shl",   "__i64_shr_s", "__i64_shr_u", "__i64_rotl",  "__i64_rotr"};
        use_piece(f, k == 2 ? "i64_multiply" : (k <= 6 ? "i64_divide" : "i64_shift"));
        point_at_operands(f, a);
        call_on_slots(f, helpers[k]);
    }
    f.stack.pop_back();
}

void lower_conversion(function_context& f, const instruction& i) {
    if (i.opcode == 0xA7) {
        // The low half of an i64's slot is an i32's slot.
        if (check_operands(f, 1, value_type::i64)) {
            f.stack.back().type = value_type::i32;
        }
        return;
    }
    if (!check_operands(f, 1, value_type::i32)) {
        return;
    }
    const std::size_t a = top(f);
    load_in_register(f, a);
    f.stack.back() = operand{value_type::i64, where::slot, 0};
    emit(f.code, "mov %s,ax", word(f, a, 0).c_str());
    emit(f.code, "mov %s,dx", word(f, a, 1).c_str());
    if (i.opcode == 0xAC) {
        emit(f.code, "mov ax,dx");
        emit(f.code, "cwd");
        emit(f.code, "mov %s,dx", word(f, a, 2).c_str());
        emit(f.code, "mov %s,dx", word(f, a, 3).c_str());
    } else {
        emit(f.code, "xor ax,ax");
        emit(f.code, "mov %s,ax", word(f, a, 2).c_str());
        emit(f.code, "mov %s,ax", word(f, a, 3).c_str());
    }
}

} // namespace wasm_to_8086
