// SPDX-License-Identifier: MIT
// Structured control flow: blocks, loops, if/else, the branches, return and
// unreachable. Every label is reached with all operands in their slots, a
// block's result in the slot of the block's entry height.
#include "wasm_to_8086/lowering.h"

namespace wasm_to_8086 {
namespace {

bool arity(const block& b) {
    return b.kind != 0x03 && b.has_result;
}

void mark_dead(function_context& f) {
    f.blocks.back().dead = true;
    f.dead_nesting = 0;
}

void epilogue(function_context& f) {
    // SP is BP less the frame here; with no frame it is BP already. The
    // frame's size is known once the body is lowered (restore_sp).
    f.code += restore_sp;
    emit(f.code, "pop bp");
    const int bytes = parameter_bytes(*f.type);
    if (bytes > 0) {
        emit(f.code, "ret %d", bytes);
    } else {
        emit(f.code, "ret");
    }
}

// The function's result from the top of the operand stack into DX:AX (and
// CX:BX for the high half of an i64), then back to the caller.
void return_from(function_context& f) {
    const block& whole = f.blocks.front();
    if (whole.has_result) {
        const std::size_t d = top(f);
        if (whole.result == value_type::i32) {
            load_in_register(f, d);
        } else {
            const int s = slot_offset(f, d);
            emit(f.code, "mov ax,%s", memory_word(s).c_str());
            emit(f.code, "mov dx,%s", memory_word(s + 2).c_str());
            emit(f.code, "mov bx,%s", memory_word(s + 4).c_str());
            emit(f.code, "mov cx,%s", memory_word(s + 6).c_str());
        }
    }
    epilogue(f);
}

// The operands a branch to `target` carries are on top and of its type.
bool check_branch(function_context& f, const block& target) {
    const std::size_t n = arity(target) ? 1 : 0;
    if (f.stack.size() < f.blocks.back().height + n) {
        refuse(f, "the branch's result is missing");
        return false;
    }
    if (n == 1 && f.stack.back().type != target.result) {
        refuse(f, "the branch's result has the wrong type");
        return false;
    }
    return true;
}

bool check_block_end(function_context& f, const block& b) {
    if (b.dead) {
        return true;
    }
    const std::size_t n = b.has_result ? 1 : 0;
    if (f.stack.size() != b.height + n) {
        refuse(f, "the operand stack's height at the block's end does not match its type");
        return false;
    }
    if (n == 1 && f.stack.back().type != b.result) {
        refuse(f, "the block's result has the wrong type");
        return false;
    }
    return true;
}

void copy_slot(function_context& f, value_type type, std::size_t from, std::size_t to) {
    if (from == to) {
        return;
    }
    const int words = type == value_type::i64 ? 4 : 2;
    for (int w = 0; w < words; ++w) {
        emit(f.code, "mov bx,%s", memory_word(slot_offset(f, from) + 2 * w).c_str());
        emit(f.code, "mov %s,bx", memory_word(slot_offset(f, to) + 2 * w).c_str());
    }
}

// A branch's way to `target`, all operands already in their slots.
void jump_to(function_context& f, block& target) {
    if (arity(target)) {
        copy_slot(f, target.result, top(f), target.height);
    }
    emit(f.code, "jmp %s", label_name(target.label).c_str());
}

// Takes the i32 condition off the stack, stores the rest, and sets the
// flags for the jump `jump` to jump if the condition holds. Returns false if
// the condition is a constant, with its value in `constant`.
bool test_condition(function_context& f, bool& constant, condition& jump) {
    const operand condition = f.stack.back();
    if (!pop_checked(f, value_type::i32)) {
        return true;
    }
    flush(f);
    const std::size_t d = f.stack.size();
    if (condition.at == where::constant) {
        constant = condition.value != 0;
        return false;
    }
    jump = if_not_zero;
    if (condition.at == where::flags) {
        jump = static_cast<wasm_to_8086::condition>(condition.value);
    } else if (condition.at == where::reg) {
        emit(f.code, "or ax,dx");
    } else {
        emit(f.code, "mov ax,%s", word_of(f, condition, d, 0).c_str());
        emit(f.code, "or ax,%s", word_of(f, condition, d, 1).c_str());
    }
    return true;
}

block* label_target(function_context& f, std::uint32_t depth) {
    if (depth >= f.blocks.size()) {
        refuse(f, "branch to a label that does not exist");
        return nullptr;
    }
    return &f.blocks[f.blocks.size() - 1 - depth];
}

void open_block(function_context& f, const instruction& i) {
    block b;
    b.kind = static_cast<std::uint8_t>(i.opcode);
    b.has_result = i.a != 0x40;
    b.result = static_cast<value_type>(i.a);
    b.label = new_label(*f.p);
    if (i.opcode == 0x04) {
        bool constant = false;
        condition jump = if_not_zero;
        const bool tested = test_condition(f, constant, jump);
        if (failed(*f.error)) {
            return;
        }
        b.else_label = new_label(*f.p);
        if (tested) {
            // nasm turns a conditional jump out of the 8086's reach into a
            // jump round a near one.
            emit(f.code, "%s %s", jump_name(inverse(jump)), label_name(b.else_label).c_str());
        } else if (!constant) {
            emit(f.code, "jmp %s", label_name(b.else_label).c_str());
        }
    } else {
        flush(f);
    }
    b.height = f.stack.size();
    if (i.opcode == 0x03) {
        join(f, b.label);
    }
    f.blocks.push_back(b);
}

void lower_else(function_context& f) {
    block& b = f.blocks.back();
    if (b.kind != 0x04 || b.else_seen) {
        refuse(f, "else without its if");
        return;
    }
    if (!check_block_end(f, b)) {
        return;
    }
    if (!b.dead) {
        flush(f);
        if (b.has_result) {
            copy_slot(f, b.result, top(f), b.height);
        }
        emit(f.code, "jmp %s", label_name(b.label).c_str());
    }
    join(f, b.else_label);
    f.stack.resize(b.height);
    b.else_seen = true;
    b.dead = false;
}

void lower_end(function_context& f) {
    block b = f.blocks.back();
    if (!check_block_end(f, b)) {
        return;
    }
    if (f.blocks.size() == 1) {
        // The function's end: reached by falling through, or by a branch to
        // the body's label with the result in the first slot.
        if (!b.dead) {
            flush(f);
        }
        join(f, b.label);
        f.stack.resize(0);
        if (b.has_result) {
            push(f, operand{b.result, where::slot, 0});
        }
        return_from(f);
        f.blocks.pop_back();
        return;
    }
    if (b.kind == 0x04 && !b.else_seen && b.has_result) {
        refuse(f, "an if with a result and no else");
        return;
    }
    if (!b.dead) {
        flush(f);
        if (b.has_result) {
            copy_slot(f, b.result, top(f), b.height);
        }
    }
    if (b.kind == 0x04 && !b.else_seen) {
        join(f, b.else_label);
    }
    if (b.kind != 0x03) {
        join(f, b.label);
    }
    f.blocks.pop_back();
    f.stack.resize(b.height);
    if (b.has_result) {
        push(f, operand{b.result, where::slot, 0});
    }
}

void lower_br_if(function_context& f, const instruction& i) {
    block* target = label_target(f, i.a);
    if (target == nullptr) {
        return;
    }
    bool constant = false;
    condition jump = if_not_zero;
    const bool tested = test_condition(f, constant, jump);
    if (failed(*f.error) || !check_branch(f, *target)) {
        return;
    }
    if (!tested) {
        if (constant) {
            jump_to(f, *target);
        }
        return;
    }
    if (!arity(*target) || target->height == top(f)) {
        emit(f.code, "%s %s", jump_name(jump), label_name(target->label).c_str());
        return;
    }
    const std::uint32_t skip = new_label(*f.p);
    emit(f.code, "%s short %s", jump_name(inverse(jump)), label_name(skip).c_str());
    jump_to(f, *target);
    label(f.code, skip);
}

void lower_br_table(function_context& f, const instruction& i) {
    const operand index = f.stack.back();
    if (!pop_checked(f, value_type::i32)) {
        return;
    }
    flush(f);
    std::vector<block*> targets;
    for (std::uint32_t depth : i.targets) {
        block* t = label_target(f, depth);
        if (t == nullptr) {
            return;
        }
        if (!targets.empty() && (arity(*t) != arity(*targets.front()) ||
                                 (arity(*t) && t->result != targets.front()->result))) {
            refuse(f, "br_table's labels differ in their types");
            return;
        }
        if (!check_branch(f, *t)) {
            return;
        }
        targets.push_back(t);
    }
    const std::size_t d = f.stack.size();
    const std::size_t cases = targets.size() - 1;
    if (index.at == where::constant) {
        jump_to(f, *targets[index.value < cases ? index.value : cases]);
        mark_dead(f);
        return;
    }
    // A label of its own for each target the result must be copied to.
    std::vector<std::uint32_t> ways(targets.size());
    std::vector<bool> copies(targets.size());
    for (std::size_t k = 0; k < targets.size(); ++k) {
        copies[k] = arity(*targets[k]) && targets[k]->height != top(f);
        ways[k] = copies[k] ? new_label(*f.p) : targets[k]->label;
    }
    if (index.at != where::reg) {
        emit(f.code, "mov ax,%s", word_of(f, index, d, 0).c_str());
        emit(f.code, "mov dx,%s", word_of(f, index, d, 1).c_str());
    }
    const std::uint32_t table = new_label(*f.p);
    emit(f.code, "or dx,dx");
    emit(f.code, "jnz %s", label_name(ways[cases]).c_str());
    emit(f.code, "cmp ax,%zu", cases);
    emit(f.code, "jae %s", label_name(ways[cases]).c_str());
    emit(f.code, "mov bx,ax");
    emit(f.code, "shl bx,1");
    emit(f.code, "jmp [cs:bx+%s]", label_name(table).c_str());
    label(f.code, table);
    for (std::size_t k = 0; k < cases; ++k) {
        emit(f.code, "dw %s", label_name(ways[k]).c_str());
    }
    std::vector<std::uint32_t> done;
    for (std::size_t k = 0; k < targets.size(); ++k) {
        bool seen = false;
        for (std::uint32_t w : done) {
            seen = seen || w == ways[k];
        }
        if (copies[k] && !seen) {
            join(f, ways[k]);
            jump_to(f, *targets[k]);
            done.push_back(ways[k]);
        }
    }
    mark_dead(f);
}

} // namespace

void lower_control(function_context& f, const instruction& i) {
    switch (i.opcode) {
    case 0x00:
        use_piece(f, "trap");
        emit(f.code, "call __trap_unreachable");
        mark_dead(f);
        break;
    case 0x01:
        break;
    case 0x02:
    case 0x03:
    case 0x04:
        open_block(f, i);
        break;
    case 0x05:
        lower_else(f);
        break;
    case 0x0B:
        lower_end(f);
        break;
    case 0x0C: {
        block* target = label_target(f, i.a);
        if (target == nullptr || !check_branch(f, *target)) {
            return;
        }
        flush(f);
        jump_to(f, *target);
        mark_dead(f);
        break;
    }
    case 0x0D:
        lower_br_if(f, i);
        break;
    case 0x0E:
        lower_br_table(f, i);
        break;
    case 0x0F:
        if (!check_branch(f, f.blocks.front())) {
            return;
        }
        return_from(f);
        mark_dead(f);
        break;
    default:
        refuse(f, "not a control instruction");
        break;
    }
}

} // namespace wasm_to_8086
