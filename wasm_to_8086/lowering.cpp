// SPDX-License-Identifier: MIT
// The operand stack's bookkeeping, and a function's frame around its body.
#include "wasm_to_8086/lowering.h"

#include "wasm_to_8086/reader.h"

#include <cstdio>

namespace wasm_to_8086 {

void refuse(function_context& f, const std::string& why) {
    if (failed(*f.error)) {
        return;
    }
    char where[48];
    (void)std::snprintf(where, sizeof where, " (at byte %zu)", f.instruction_at);
    f.error->message =
        "function " + f.m->names[f.index] + ": " + f.instruction_name + where + ": " + why;
}

std::string memory_word(int offset) {
    char text[24];
    (void)std::snprintf(text, sizeof text, "[bp%+d]", offset);
    return text;
}

int slot_offset(const function_context& f, std::size_t depth) {
    if (depth + 1 > f.slots_used) {
        f.slots_used = depth + 1;
    }
    return -(f.locals_bytes + 8 * static_cast<int>(depth + 1));
}

std::string word_of(const function_context& f, const operand& o, std::size_t depth, int word) {
    switch (o.at) {
    case where::slot:
        return memory_word(slot_offset(f, depth) + 2 * word);
    case where::local:
        return memory_word(f.local_offsets[o.value] + 2 * word);
    case where::constant:
        return std::to_string((o.value >> (16 * word)) & 0xFFFF);
    case where::reg:
        return word == 0 ? "ax" : "dx";
    case where::pair:
        return word == 0 ? "bx" : "cx";
    case where::flags:
        break;
    }
    return "";
}

bool is_in_memory(const operand& o) {
    return o.at == where::slot || o.at == where::local;
}

std::size_t top(const function_context& f) {
    return f.stack.size() - 1;
}

bool pop_checked(function_context& f, value_type type) {
    if (f.stack.size() <= f.blocks.back().height) {
        refuse(f, "the operand stack is empty");
        return false;
    }
    if (f.stack.back().type != type) {
        refuse(f, type == value_type::i32 ? "an i32 operand expected" : "an i64 operand expected");
        return false;
    }
    f.stack.pop_back();
    return true;
}

void push(function_context& f, operand o) {
    f.stack.push_back(o);
    if (f.stack.size() > f.max_depth) {
        f.max_depth = f.stack.size();
    }
}

namespace {

// Stores DX:AX, the value at `depth`, in its slot. MOVs keep the flags.
void store_register(function_context& f, std::size_t depth) {
    const int slot = slot_offset(f, depth);
    emit(f.code, "mov %s,ax", memory_word(slot).c_str());
    emit(f.code, "mov %s,dx", memory_word(slot + 2).c_str());
    f.stack[depth].at = where::slot;
}

} // namespace

void store_in_slot(function_context& f, std::size_t depth) {
    operand& o = f.stack[depth];
    const int slot = slot_offset(f, depth);
    if (o.at == where::flags) {
        flags_to_register(f);
    }
    switch (o.at) {
    case where::slot:
    case where::flags:
        return;
    case where::reg:
        store_register(f, depth);
        return;
    case where::pair:
        emit(f.code, "mov %s,bx", memory_word(slot).c_str());
        emit(f.code, "mov %s,cx", memory_word(slot + 2).c_str());
        break;
    case where::constant:
        for (int w = 0; w < 2; ++w) {
            emit(f.code, "mov word %s,%s", memory_word(slot + 2 * w).c_str(),
                 word_of(f, o, depth, w).c_str());
        }
        break;
    case where::local:
        for (int w = 0; w < 2; ++w) {
            emit(f.code, "mov bx,%s", word_of(f, o, depth, w).c_str());
            emit(f.code, "mov %s,bx", memory_word(slot + 2 * w).c_str());
        }
        break;
    }
    o.at = where::slot;
}

void spill_register(function_context& f) {
    for (std::size_t d = 0; d < f.stack.size(); ++d) {
        if (f.stack[d].at == where::reg) {
            store_in_slot(f, d);
        }
    }
}

void flush(function_context& f) {
    for (std::size_t d = 0; d < f.stack.size(); ++d) {
        store_in_slot(f, d);
    }
}

void load_in_register(function_context& f, std::size_t depth) {
    operand& o = f.stack[depth];
    if (o.at == where::flags) {
        flags_to_register(f);
    }
    if (o.at == where::reg) {
        return;
    }
    for (std::size_t d = 0; d < f.stack.size(); ++d) {
        if (d != depth && f.stack[d].at == where::reg) {
            store_in_slot(f, d);
        }
    }
    if (o.at == where::constant) {
        const std::uint32_t low = o.value & 0xFFFF;
        const std::uint32_t high = o.value >> 16;
        emit(f.code, low == 0 ? "xor ax,ax" : "mov ax,%u", low);
        if (high == ((low & 0x8000) != 0 ? 0xFFFFU : 0U)) {
            emit(f.code, "cwd");
        } else {
            emit(f.code, "mov dx,%u", high);
        }
    } else if (o.at == where::pair) {
        emit(f.code, "mov ax,bx");
        emit(f.code, "mov dx,cx");
    } else {
        emit(f.code, "mov ax,%s", word_of(f, o, depth, 0).c_str());
        emit(f.code, "mov dx,%s", word_of(f, o, depth, 1).c_str());
    }
    o.at = where::reg;
}

void load_in_pair(function_context& f, std::size_t depth) {
    operand& o = f.stack[depth];
    if (o.at == where::flags) {
        flags_to_register(f);
    }
    if (o.at == where::pair) {
        return;
    }
    emit(f.code, "mov bx,%s", word_of(f, o, depth, 0).c_str());
    emit(f.code, "mov cx,%s", word_of(f, o, depth, 1).c_str());
    o.at = where::pair;
}

void join(function_context& f, std::uint32_t number) {
    f.checked.assign(f.checked.size(), 0);
    label(f.code, number);
}

void use_piece(const function_context& f, const char* name) {
    f.p->pieces.insert(name);
}

void call_on_slots(function_context& f, const char* routine) {
    emit(f.code, "push ss");
    emit(f.code, "pop ds");
    emit(f.code, "call %s", routine);
    emit(f.code, "push es");
    emit(f.code, "pop ds");
}

const char* jump_name(condition c) {
    static const char* const names[] = {"jz", "jnz", "jb", "jae", "ja", "jbe"};
    return names[c];
}

void flags_to_register(function_context& f) {
    // An i32.and's test leaves the operand under it where it was, in DX:AX
    // perhaps.
    for (std::size_t d = 0; d + 1 < f.stack.size(); ++d) {
        if (f.stack[d].at == where::reg) {
            store_register(f, d);
        }
    }
    operand& o = f.stack.back();
    const std::uint32_t done = new_label(*f.p);
    emit(f.code, "mov ax,1");
    emit(f.code, "%s short %s", jump_name(static_cast<condition>(o.value)),
         label_name(done).c_str());
    emit(f.code, "dec ax");
    label(f.code, done);
    emit(f.code, "xor dx,dx");
    o.at = where::reg;
}

void result_in_flags(function_context& f, std::size_t operands, condition c) {
    f.stack.resize(f.stack.size() - operands);
    push(f, operand{value_type::i32, where::flags, c});
}

namespace {

int size_of(value_type t) {
    return t == value_type::i64 ? 8 : 4;
}

// Reads one instruction's immediates as the table says they are encoded.
void decode(function_context& f, cursor& c, immediate kind, instruction& i) {
    switch (kind) {
    case immediate::none:
        break;
    case immediate::block_type: {
        const std::size_t at = c.pos;
        const std::uint8_t byte = read_byte(c);
        if (byte == 0x40 || byte == 0x7F || byte == 0x7E) {
            i.a = byte;
        } else if (byte == 0x7D || byte == 0x7C || byte == 0x7B) {
            refuse(f, "floating point and vectors are not translated");
        } else {
            c.pos = at;
            const std::int64_t index = read_s64(c);
            if (index < 0 || static_cast<std::uint64_t>(index) >= f.m->types.size()) {
                refuse(f, "bad block type");
                break;
            }
            const function_type& t = f.m->types[static_cast<std::size_t>(index)];
            if (!t.params.empty()) {
                refuse(f, "a block with parameters is not translated");
                break;
            }
            i.a = t.results.empty() ? 0x40U : static_cast<std::uint32_t>(t.results[0]);
        }
        break;
    }
    case immediate::label:
    case immediate::function:
    case immediate::local:
    case immediate::global:
        i.a = read_u32(c);
        break;
    case immediate::label_table: {
        const std::uint32_t n = read_u32(c);
        if (n > c.end - c.pos) {
            refuse(f, "br_table runs past the function");
            break;
        }
        for (std::uint32_t k = 0; k <= n && !failed(*f.error); ++k) {
            i.targets.push_back(read_u32(c));
        }
        break;
    }
    case immediate::call_indirect:
    case immediate::memory_argument:
        i.a = read_u32(c);
        i.b = read_u32(c);
        break;
    case immediate::memory_index:
        i.a = read_byte(c);
        break;
    case immediate::two_memory_indices:
        i.a = read_byte(c);
        i.a |= read_byte(c);
        break;
    case immediate::i32:
        i.value = static_cast<std::uint32_t>(read_s32(c));
        break;
    case immediate::i64:
        i.value = static_cast<std::uint64_t>(read_s64(c));
        break;
    case immediate::value_types: {
        const std::uint32_t n = read_u32(c);
        if (n != 1) {
            refuse(f, "select with other than one type");
            break;
        }
        const std::uint8_t t = read_byte(c);
        if (t != 0x7F && t != 0x7E) {
            refuse(f, "select of other than i32 or i64");
        }
        i.a = t;
        break;
    }
    }
}

bool is_structure(std::uint32_t opcode) {
    return opcode == 0x02 || opcode == 0x03 || opcode == 0x04 || opcode == 0x05 || opcode == 0x0B;
}

// push bp, the frame, the stack's check, the declared locals set to zero.
std::string prologue(const function_context& f) {
    std::string text;
    const int frame = f.locals_bytes + 8 * static_cast<int>(f.slots_used);
    emit(text, "push bp");
    emit(text, "mov bp,sp");
    if (frame > 0) {
        emit(text, "sub sp,%d", frame);
    }
    emit(text, "check_stack");
    const int words = f.locals_bytes / 2;
    if (words > 0 && words <= 8) {
        emit(text, "xor ax,ax");
        for (int w = 0; w < words; ++w) {
            emit(text, "mov %s,ax", memory_word(-2 * (w + 1)).c_str());
        }
    } else if (words > 8) {
        emit(text, "push es");
        emit(text, "push ss");
        emit(text, "pop es");
        emit(text, "lea di,%s", memory_word(-f.locals_bytes).c_str());
        emit(text, "mov cx,%d", words);
        emit(text, "xor ax,ax");
        emit(text, "rep stosw");
        emit(text, "pop es");
    }
    return text;
}

} // namespace

bool lower_function(const module& m, program& p, std::uint32_t index, diagnostic& error) {
    function_context f;
    f.m = &m;
    f.p = &p;
    f.error = &error;
    f.index = index;
    f.type = &type_of_function(m, index);
    const function_body& body = m.functions[index - m.imports.size()];
    f.local_types = f.type->params;
    f.local_types.insert(f.local_types.end(), body.locals.begin(), body.locals.end());
    f.local_offsets.resize(f.local_types.size());
    f.checked.assign(f.local_types.size(), 0);
    int above = 4;
    for (std::size_t k = f.type->params.size(); k-- > 0;) {
        f.local_offsets[k] = above;
        above += size_of(f.local_types[k]);
    }
    for (std::size_t k = f.type->params.size(); k < f.local_types.size(); ++k) {
        f.locals_bytes += size_of(f.local_types[k]);
        f.local_offsets[k] = -f.locals_bytes;
    }
    block whole;
    whole.has_result = !f.type->results.empty();
    if (whole.has_result) {
        whole.result = f.type->results[0];
    }
    whole.label = new_label(p);
    f.blocks.push_back(whole);

    cursor c{&m.bytes, body.code_begin, body.code_end, &error};
    while (!at_end(c) && !f.blocks.empty() && !failed(error)) {
        f.instruction_at = c.pos;
        f.instruction_name = "an instruction";
        const std::uint8_t byte = read_byte(c);
        const std::uint32_t sub = byte == 0xFC ? read_u32(c) : 0;
        const opcode_entry& entry = opcode_of(byte, sub);
        if (entry.name == nullptr) {
            char what[48];
            (void)std::snprintf(what, sizeof what, "unknown opcode %02Xh", byte);
            refuse(f, what);
            break;
        }
        f.instruction_name = entry.name;
        if (entry.lower == nullptr) {
            refuse(f, entry.refusal);
            break;
        }
        instruction i;
        i.opcode = byte == 0xFC ? 0xFC00 + sub : byte;
        i.name = entry.name;
        decode(f, c, entry.immediates, i);
        if (failed(error)) {
            break;
        }
        if (f.blocks.back().dead) {
            // Unreachable code is checked for its opcodes, not lowered.
            if (i.opcode == 0x02 || i.opcode == 0x03 || i.opcode == 0x04) {
                ++f.dead_nesting;
                continue;
            }
            if (f.dead_nesting > 0 && i.opcode == 0x0B) {
                --f.dead_nesting;
                continue;
            }
            if (f.dead_nesting > 0 || !is_structure(i.opcode)) {
                continue;
            }
        }
        f.next_opcode = at_end(c) ? 0 : (*c.bytes)[c.pos];
        // A comparison's result stays in the flags only for a branch on it.
        if (!f.stack.empty() && f.stack.back().at == where::flags && i.opcode != 0x04 &&
            i.opcode != 0x0D && i.opcode != 0x45) {
            flags_to_register(f);
        }
        if (i.opcode == 0x20 && lower_local_update(f, c, i)) {
            continue;
        }
        entry.lower(f, i);
    }
    if (failed(error)) {
        return false;
    }
    if (!at_end(c) || !f.blocks.empty()) {
        f.instruction_name = "end";
        refuse(f, "the body's last end does not close its first block");
        return false;
    }
    // BP-relative addresses and SP less the frame must not wrap.
    const int frame = f.locals_bytes + 8 * static_cast<int>(f.slots_used);
    if (frame > 16384 || parameter_bytes(*f.type) > 16384) {
        f.instruction_name = "its frame";
        refuse(f, "the locals, operands and parameters (" + std::to_string(frame) + " and " +
                      std::to_string(parameter_bytes(*f.type)) +
                      " bytes) do not fit the 8086 stack: at most 16,384 bytes each");
        return false;
    }
    std::string text;
    text += "\nf" + std::to_string(index) + ":\n";
    text += prologue(f);
    const bool framed = f.locals_bytes > 0 || f.slots_used > 0;
    const std::string marker = restore_sp;
    for (std::size_t at = f.code.find(marker); at != std::string::npos;
         at = f.code.find(marker, at)) {
        f.code.replace(at, marker.size(), framed ? "\tmov sp,bp\n" : "");
    }
    text += f.code;
    p.functions.push_back(text);
    p.frame_bytes[index] = f.locals_bytes + 8 * static_cast<int>(f.slots_used);
    return true;
}

} // namespace wasm_to_8086
