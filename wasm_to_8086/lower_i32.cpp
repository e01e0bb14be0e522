// SPDX-License-Identifier: MIT
// i32 arithmetic, comparisons and bit operations on DX:AX. The second
// operand stays where it is (a constant, a local, a slot) when the 8086 can
// take it from there; multiply, divide and the shifts by a variable count go
// through the run-time.
#include "wasm_to_8086/lowering.h"

namespace wasm_to_8086 {
namespace {

// The second operand, from wherever it is, once the first is in DX:AX.
struct second {
    operand b;
    std::size_t depth;
};

bool check_two(function_context& f) {
    if (f.stack.size() < f.blocks.back().height + 2 || f.stack[top(f)].type != value_type::i32 ||
        f.stack[top(f) - 1].type != value_type::i32) {
        refuse(f, "two i32 operands expected");
        return false;
    }
    return true;
}

second operands(function_context& f, bool commutative, bool in_pair) {
    std::size_t bd = top(f);
    std::size_t ad = bd - 1;
    if (f.stack[ad].at != where::reg) {
        if (f.stack[bd].at == where::reg && commutative) {
            std::swap(ad, bd);
        } else if (f.stack[bd].at == where::reg) {
            load_in_pair(f, bd);
            load_in_register(f, ad);
        } else {
            load_in_register(f, ad);
        }
    }
    if (in_pair) {
        load_in_pair(f, bd);
    }
    return {f.stack[bd], bd};
}

void result_in_register(function_context& f) {
    f.stack.resize(f.stack.size() - 2);
    push(f, operand{value_type::i32, where::reg, 0});
}

std::string w(const function_context& f, const second& s, int word) {
    return word_of(f, s.b, s.depth, word);
}

// One word of an and, or or xor, left out where the constant makes it nothing.
void logic_word(function_context& f, const char* op, const char* reg, const second& s, int word) {
    if (s.b.at == where::constant) {
        const std::uint32_t k = (s.b.value >> (16 * word)) & 0xFFFF;
        const bool is_and = op[0] == 'a';
        if ((is_and && k == 0xFFFF) || (!is_and && k == 0)) {
            return;
        }
        if (is_and && k == 0) {
            emit(f.code, "xor %s,%s", reg, reg);
            return;
        }
    }
    emit(f.code, "%s %s,%s", op, reg, w(f, s, word).c_str());
}

// A shift by a constant count, inline.
void shift_by(function_context& f, std::uint32_t opcode, unsigned count) {
    if (count == 0) {
        return;
    }
    const bool left = opcode == 0x74;
    const char* high_shift = left ? "shl" : (opcode == 0x75 ? "sar" : "shr");
    if (count >= 16) {
        if (left) {
            emit(f.code, "mov dx,ax");
            emit(f.code, "xor ax,ax");
        } else {
            emit(f.code, "mov ax,dx");
            emit(f.code, opcode == 0x75 ? "cwd" : "xor dx,dx");
        }
        count -= 16;
        const char* reg = left ? "dx" : "ax";
        const char* op = left ? "shl" : high_shift;
        if (count > 0 && count <= 2) {
            for (unsigned k = 0; k < count; ++k) {
                emit(f.code, "%s %s,1", op, reg);
            }
        } else if (count > 0) {
            emit(f.code, "mov cl,%u", count);
            emit(f.code, "%s %s,cl", op, reg);
        }
        return;
    }
    if (count <= 2) {
        for (unsigned k = 0; k < count; ++k) {
            if (left) {
                emit(f.code, "shl ax,1");
                emit(f.code, "rcl dx,1");
            } else {
                emit(f.code, "%s dx,1", high_shift);
                emit(f.code, "rcr ax,1");
            }
        }
        return;
    }
    // The bits that cross between the words go through BX.
    if (left) {
        emit(f.code, "mov bx,ax");
        emit(f.code, "mov cl,%u", 16 - count);
        emit(f.code, "shr bx,cl");
        emit(f.code, "mov cl,%u", count);
        emit(f.code, "shl dx,cl");
        emit(f.code, "shl ax,cl");
        emit(f.code, "or dx,bx");
    } else {
        emit(f.code, "mov bx,dx");
        emit(f.code, "mov cl,%u", 16 - count);
        emit(f.code, "shl bx,cl");
        emit(f.code, "mov cl,%u", count);
        emit(f.code, "shr ax,cl");
        emit(f.code, "%s dx,cl", high_shift);
        emit(f.code, "or ax,bx");
    }
}

} // namespace

void lower_i32_compare(function_context& f, const instruction& i) {
    if (!check_two(f)) {
        return;
    }
    if (i.opcode == 0x46 || i.opcode == 0x47) {
        const second s = operands(f, true, false);
        const std::uint32_t decided = new_label(*f.p);
        emit(f.code, "cmp ax,%s", w(f, s, 0).c_str());
        emit(f.code, "jne short %s", label_name(decided).c_str());
        emit(f.code, "cmp dx,%s", w(f, s, 1).c_str());
        label(f.code, decided);
        result_in_flags(f, 2, i.opcode == 0x46 ? if_zero : if_not_zero);
        return;
    }
    // 48h lt_s, 49h lt_u, 4Ah gt_s, 4Bh gt_u, 4Ch le_s, 4Dh le_u, 4Eh ge_s, 4Fh ge_u.
    static const condition jumps[] = {if_below, if_above, if_not_above, if_not_below};
    const bool is_signed = (i.opcode & 1) == 0;
    const condition jump = jumps[(i.opcode - 0x48) / 2];
    second s{};
    if (is_signed && f.stack[top(f)].at == where::constant) {
        // Signed order is unsigned order with the sign bits flipped.
        f.stack[top(f)].value ^= 0x80000000U;
        s = operands(f, false, false);
    } else {
        s = operands(f, false, is_signed);
        if (is_signed) {
            emit(f.code, "xor ch,80h");
        }
    }
    if (is_signed) {
        emit(f.code, "xor dh,80h");
    }
    const std::uint32_t decided = new_label(*f.p);
    emit(f.code, "cmp dx,%s", w(f, s, 1).c_str());
    emit(f.code, "jne short %s", label_name(decided).c_str());
    emit(f.code, "cmp ax,%s", w(f, s, 0).c_str());
    label(f.code, decided);
    result_in_flags(f, 2, jump);
}

void lower_i32_unary(function_context& f, const instruction& i) {
    if (f.stack.size() <= f.blocks.back().height || f.stack.back().type != value_type::i32) {
        refuse(f, "an i32 operand expected");
        return;
    }
    operand& o = f.stack.back();
    if (i.opcode == 0x45 && o.at == where::flags) {
        o.value = inverse(static_cast<condition>(o.value));
        return;
    }
    load_in_register(f, top(f));
    switch (i.opcode) {
    case 0x45:
        emit(f.code, "or ax,dx");
        result_in_flags(f, 1, if_zero);
        break;
    case 0x67:
    case 0x68:
    case 0x69:
        use_piece(f, "i32_bits");
        emit(f.code, "call %s",
             i.opcode == 0x67 ? "__i32_clz" : (i.opcode == 0x68 ? "__i32_ctz" : "__i32_popcnt"));
        break;
    case 0xC0:
        emit(f.code, "cbw");
        emit(f.code, "cwd");
        break;
    default: // C1h, extend16_s
        emit(f.code, "cwd");
        break;
    }
}

void lower_i32_binary(function_context& f, const instruction& i) {
    if (!check_two(f)) {
        return;
    }
    switch (i.opcode) {
    case 0x6A:
    case 0x6B: {
        const second s = operands(f, i.opcode == 0x6A, false);
        const bool add = i.opcode == 0x6A;
        emit(f.code, "%s ax,%s", add ? "add" : "sub", w(f, s, 0).c_str());
        emit(f.code, "%s dx,%s", add ? "adc" : "sbb", w(f, s, 1).c_str());
        break;
    }
    case 0x6C: {
        operands(f, true, true);
        use_piece(f, "i32_multiply");
        emit(f.code, "call __i32_mul");
        break;
    }
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x70: {
        operands(f, false, true);
        use_piece(f, "i32_divide");
        static const char* const helpers[] = {"__i32_div_s", "__i32_div_u", "__i32_rem_s",
                                              "__i32_rem_u"};
        emit(f.code, "call %s", helpers[i.opcode - 0x6D]);
        break;
    }
    case 0x71:
        if (f.stack[top(f)].at == where::constant &&
            (f.next_opcode == 0x04 || f.next_opcode == 0x0D || f.next_opcode == 0x45)) {
            // Only whether the bits are zero matters to the branch: a test.
            const std::uint32_t mask = f.stack[top(f)].value;
            const std::size_t a = top(f) - 1;
            if (f.stack[a].at == where::constant || f.stack[a].at == where::pair) {
                load_in_register(f, a);
            }
            const std::uint32_t decided = new_label(*f.p);
            for (int word = 0; word < 2; ++word) {
                const std::uint32_t k = (mask >> (16 * word)) & 0xFFFF;
                if (k == 0 && (word == 1 || (mask >> 16) != 0)) {
                    continue;
                }
                const std::string place = word_of(f, f.stack[a], a, word);
                emit(f.code, "test %s%s,%u", is_in_memory(f.stack[a]) ? "word " : "", place.c_str(),
                     k);
                if (word == 0 && (mask >> 16) != 0) {
                    emit(f.code, "jnz short %s", label_name(decided).c_str());
                }
            }
            label(f.code, decided);
            result_in_flags(f, 2, if_not_zero);
            return;
        }
        [[fallthrough]];
    case 0x72:
    case 0x73: {
        const second s = operands(f, true, false);
        static const char* const ops[] = {"and", "or", "xor"};
        logic_word(f, ops[i.opcode - 0x71], "ax", s, 0);
        logic_word(f, ops[i.opcode - 0x71], "dx", s, 1);
        break;
    }
    default: { // 74h shl, 75h shr_s, 76h shr_u, 77h rotl, 78h rotr
        const operand count = f.stack[top(f)];
        if (count.at == where::constant && i.opcode <= 0x76) {
            load_in_register(f, top(f) - 1);
            shift_by(f, i.opcode, count.value & 31);
            break;
        }
        const second s = operands(f, false, false);
        if (s.b.at != where::pair) {
            emit(f.code, "mov cx,%s", w(f, s, 0).c_str());
        } else {
            emit(f.code, "mov cx,bx");
        }
        use_piece(f, "i32_shift");
        static const char* const helpers[] = {"__i32_shl", "__i32_shr_s", "__i32_shr_u",
                                              "__i32_rotl", "__i32_rotr"};
        emit(f.code, "call %s", helpers[i.opcode - 0x74]);
        break;
    }
    }
    result_in_register(f);
}

} // namespace wasm_to_8086
