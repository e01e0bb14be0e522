// SPDX-License-Identifier: MIT
// Calls: the arguments pushed first to last (the callee finds its last
// parameter at BP+4), the callee removes them with RET n, the result comes
// back in DX:AX (an i64's high half in CX:BX). call_indirect looks its
// target up in the table and checks its type first.
#include "wasm_to_8086/lowering.h"

namespace wasm_to_8086 {
namespace {

// Pushes the operand at `depth`; a constant from the program's pool of
// words, as the 8086 has no push of an immediate.
void push_argument(function_context& f, std::size_t depth) {
    const operand& o = f.stack[depth];
    const int words = o.type == value_type::i64 ? 4 : 2;
    for (int w = words - 1; w >= 0; --w) {
        if (o.at == where::reg) {
            emit(f.code, "push %s", w == 0 ? "ax" : "dx");
        } else if (o.at == where::constant) {
            const std::uint32_t k = (o.value >> (16 * w)) & 0xFFFF;
            f.p->words.insert(k);
            emit(f.code, "push word [cs:__word_%u]", k);
        } else {
            emit(f.code, "push word %s", word_of(f, o, depth, w).c_str());
        }
    }
}

bool check_arguments(function_context& f, const function_type& t, std::size_t above) {
    const std::size_t n = t.params.size();
    if (f.stack.size() < f.blocks.back().height + n + above) {
        refuse(f, "too few arguments on the operand stack");
        return false;
    }
    const std::size_t first = f.stack.size() - above - n;
    for (std::size_t k = 0; k < n; ++k) {
        if (f.stack[first + k].type != t.params[k]) {
            refuse(f, "argument " + std::to_string(k) + " has the wrong type");
            return false;
        }
    }
    return true;
}

void take_result(function_context& f, const function_type& t) {
    f.stack.resize(f.stack.size() - t.params.size());
    if (t.results.empty()) {
        return;
    }
    if (t.results[0] == value_type::i32) {
        push(f, operand{value_type::i32, where::reg, 0});
        return;
    }
    push(f, operand{value_type::i64, where::slot, 0});
    const int s = slot_offset(f, top(f));
    emit(f.code, "mov %s,ax", memory_word(s).c_str());
    emit(f.code, "mov %s,dx", memory_word(s + 2).c_str());
    emit(f.code, "mov %s,bx", memory_word(s + 4).c_str());
    emit(f.code, "mov %s,cx", memory_word(s + 6).c_str());
}

} // namespace

void lower_call(function_context& f, const instruction& i) {
    if (i.opcode == 0x10) {
        if (i.a >= function_count(*f.m)) {
            refuse(f, "call of a function that does not exist");
            return;
        }
        const function_type& t = type_of_function(*f.m, i.a);
        if (!check_arguments(f, t, 0)) {
            return;
        }
        const std::size_t first = f.stack.size() - t.params.size();
        for (std::size_t d = 0; d < first; ++d) {
            if (f.stack[d].at == where::reg) {
                store_in_slot(f, d);
            }
        }
        for (std::size_t d = first; d < f.stack.size(); ++d) {
            push_argument(f, d);
        }
        // dos.puts of a constant address inside the memory: no check.
        std::uint32_t callee = i.a;
        if (f.p->same_as[callee] != no_function) {
            callee = f.p->same_as[callee];
        }
        // Its one argument is the stack's top; a call of no arguments may
        // find the stack empty, so the top is looked at only for dos.puts.
        const bool puts = callee < f.m->imports.size() && f.m->imports[callee].name == "puts" &&
                          t.params.size() == 1;
        if (puts && f.stack.back().at == where::constant &&
            f.stack.back().value < f.m->memory_pages * 65536U) {
            emit(f.code, "call __dos_puts_inside");
        } else {
            emit(f.code, "call f%u", i.a);
        }
        f.p->callees[f.index].push_back(i.a);
        take_result(f, t);
        return;
    }
    if (i.a >= f.m->types.size()) {
        refuse(f, "call_indirect of a type that does not exist");
        return;
    }
    if (i.b != 0 || !f.m->has_table) {
        refuse(f, "call_indirect without a table");
        return;
    }
    const function_type& t = f.m->types[i.a];
    if (!check_arguments(f, t, 1) || f.stack.back().type != value_type::i32) {
        if (!failed(*f.error)) {
            refuse(f, "an i32 operand expected");
        }
        return;
    }
    load_in_register(f, top(f));
    f.stack.pop_back();
    use_piece(f, "call_indirect");
    emit(f.code, "mov cx,%u", canonical_type(*f.m, i.a));
    emit(f.code, "call __call_check");
    f.p->calls_indirectly = true;
    for (std::size_t d = f.stack.size() - t.params.size(); d < f.stack.size(); ++d) {
        push_argument(f, d);
    }
    emit(f.code, "call bx");
    take_result(f, t);
}

void lower_parametric(function_context& f, const instruction& i) {
    if (i.opcode == 0x1A) {
        if (f.stack.size() <= f.blocks.back().height) {
            refuse(f, "the operand stack is empty");
            return;
        }
        f.stack.pop_back();
        return;
    }
    // select: a if the condition is not zero, else b.
    if (f.stack.size() < f.blocks.back().height + 3) {
        refuse(f, "select needs three operands");
        return;
    }
    const std::size_t c = top(f);
    const std::size_t b = c - 1;
    const std::size_t a = c - 2;
    const value_type type = f.stack[a].type;
    if (f.stack[c].type != value_type::i32 || f.stack[b].type != type ||
        (i.opcode == 0x1C && static_cast<std::uint32_t>(type) != i.a)) {
        refuse(f, "select's operands have the wrong types");
        return;
    }
    if (f.stack[a].at == where::reg) {
        store_in_slot(f, a);
    }
    if (f.stack[b].at == where::reg) {
        store_in_slot(f, b);
    }
    const operand condition = f.stack[c];
    if (condition.at == where::constant) {
        if (condition.value == 0) {
            if (type == value_type::i32) {
                load_in_register(f, b);
                f.stack[a] = f.stack[b];
            } else {
                for (int w = 0; w < 4; ++w) {
                    emit(f.code, "mov ax,%s", word_of(f, f.stack[b], b, w).c_str());
                    emit(f.code, "mov %s,ax", word_of(f, f.stack[a], a, w).c_str());
                }
            }
        }
        f.stack.resize(a + 1);
        return;
    }
    if (condition.at != where::reg) {
        spill_register(f);
    }
    if (condition.at == where::reg) {
        emit(f.code, "or ax,dx");
    } else {
        emit(f.code, "mov cx,%s", word_of(f, condition, c, 0).c_str());
        emit(f.code, "or cx,%s", word_of(f, condition, c, 1).c_str());
    }
    const std::uint32_t keep = new_label(*f.p);
    if (type == value_type::i32) {
        emit(f.code, "mov ax,%s", word_of(f, f.stack[a], a, 0).c_str());
        emit(f.code, "mov dx,%s", word_of(f, f.stack[a], a, 1).c_str());
        emit(f.code, "jnz short %s", label_name(keep).c_str());
        emit(f.code, "mov ax,%s", word_of(f, f.stack[b], b, 0).c_str());
        emit(f.code, "mov dx,%s", word_of(f, f.stack[b], b, 1).c_str());
        label(f.code, keep);
        f.stack.resize(a);
        push(f, operand{value_type::i32, where::reg, 0});
        return;
    }
    emit(f.code, "jnz short %s", label_name(keep).c_str());
    for (int w = 0; w < 4; ++w) {
        emit(f.code, "mov ax,%s", word_of(f, f.stack[b], b, w).c_str());
        emit(f.code, "mov %s,ax", word_of(f, f.stack[a], a, w).c_str());
    }
    label(f.code, keep);
    f.stack.resize(a + 1);
}

void lower_variable(function_context& f, const instruction& i) {
    const bool is_local = i.opcode <= 0x22;
    if (is_local ? i.a >= f.local_types.size() : i.a >= f.m->globals.size()) {
        refuse(f, is_local ? "local index out of range" : "global index out of range");
        return;
    }
    const value_type type = is_local ? f.local_types[i.a] : f.m->globals[i.a].type;
    const int words = type == value_type::i64 ? 4 : 2;
    const std::string global = numbered("g", i.a);
    auto place = [&](int w) {
        return is_local ? memory_word(f.local_offsets[i.a] + 2 * w)
                        : "[cs:" + global + "+" + std::to_string(2 * w) + "]";
    };
    if (i.opcode == 0x20 || i.opcode == 0x23) {
        if (type == value_type::i32 && is_local) {
            push(f, operand{type, where::local, i.a});
            return;
        }
        if (type == value_type::i32) {
            spill_register(f);
            emit(f.code, "mov ax,%s", place(0).c_str());
            emit(f.code, "mov dx,%s", place(1).c_str());
            push(f, operand{type, where::reg, 0});
            return;
        }
        push(f, operand{type, where::slot, 0});
        for (int w = 0; w < words; ++w) {
            emit(f.code, "mov bx,%s", place(w).c_str());
            emit(f.code, "mov %s,bx", memory_word(slot_offset(f, top(f)) + 2 * w).c_str());
        }
        return;
    }
    if (!is_local && !f.m->globals[i.a].is_mutable) {
        refuse(f, "global.set of an immutable global");
        return;
    }
    if (f.stack.size() <= f.blocks.back().height || f.stack.back().type != type) {
        refuse(f, "the operand's type differs from the variable's");
        return;
    }
    if (is_local) {
        f.checked[i.a] = 0;
        // Entries that stand for this local's old value take it now.
        for (std::size_t d = 0; d < f.stack.size(); ++d) {
            if (f.stack[d].at == where::local && f.stack[d].value == i.a) {
                store_in_slot(f, d);
            }
        }
    }
    const std::size_t d = top(f);
    const operand& o = f.stack[d];
    for (int w = 0; w < words; ++w) {
        if (o.at == where::reg) {
            emit(f.code, "mov %s,%s", place(w).c_str(), w == 0 ? "ax" : "dx");
        } else if (o.at == where::constant) {
            emit(f.code, "mov word %s,%s", place(w).c_str(), word_of(f, o, d, w).c_str());
        } else {
            emit(f.code, "mov bx,%s", word_of(f, o, d, w).c_str());
            emit(f.code, "mov %s,bx", place(w).c_str());
        }
    }
    if (i.opcode != 0x22) {
        f.stack.pop_back();
    }
}

bool lower_local_update(function_context& f, cursor& c, const instruction& get) {
    if (get.a >= f.local_types.size() || f.local_types[get.a] != value_type::i32) {
        return false;
    }
    diagnostic ignored;
    cursor ahead{c.bytes, c.pos, c.end, &ignored};
    if (at_end(ahead) || read_byte(ahead) != 0x41) {
        return false;
    }
    const auto k = static_cast<std::uint32_t>(read_s32(ahead));
    const std::uint8_t op = at_end(ahead) ? 0 : read_byte(ahead);
    if ((op != 0x6A && op != 0x6B) || at_end(ahead) || read_byte(ahead) != 0x21 ||
        read_u32(ahead) != get.a || failed(ignored)) {
        return false;
    }
    for (std::size_t d = 0; d < f.stack.size(); ++d) {
        if (f.stack[d].at == where::local && f.stack[d].value == get.a) {
            store_in_slot(f, d);
        }
    }
    f.checked[get.a] = 0;
    const int at = f.local_offsets[get.a];
    emit(f.code, "%s word %s,%u", op == 0x6A ? "add" : "sub", memory_word(at).c_str(), k & 0xFFFF);
    emit(f.code, "%s word %s,%u", op == 0x6A ? "adc" : "sbb", memory_word(at + 2).c_str(), k >> 16);
    c.pos = ahead.pos;
    return true;
}

void lower_constant(function_context& f, const instruction& i) {
    if (i.opcode == 0x41) {
        push(f, operand{value_type::i32, where::constant, static_cast<std::uint32_t>(i.value)});
        return;
    }
    push(f, operand{value_type::i64, where::slot, 0});
    for (int w = 0; w < 4; ++w) {
        emit(f.code, "mov word %s,%u", memory_word(slot_offset(f, top(f)) + 2 * w).c_str(),
             static_cast<unsigned>((i.value >> (16 * w)) & 0xFFFF));
    }
}

} // namespace wasm_to_8086
