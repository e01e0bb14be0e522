// SPDX-License-Identifier: MIT
// Loads and stores of every width, memory.size and memory.grow, and the bulk
// fill and copy. The linear memory is DS's (and ES's) segment: an address
// that passes the memory's end traps, it never wraps round inside the
// segment.
#include "wasm_to_8086/lowering.h"

namespace wasm_to_8086 {
namespace {

struct access {
    int width;       // bytes touched
    value_type type; // the value's type
    bool is_signed;
    bool is_store;
};

access access_of(std::uint32_t opcode) {
    switch (opcode) {
    case 0x28:
        return {4, value_type::i32, false, false};
    case 0x29:
        return {8, value_type::i64, false, false};
    case 0x2C:
        return {1, value_type::i32, true, false};
    case 0x2D:
        return {1, value_type::i32, false, false};
    case 0x2E:
        return {2, value_type::i32, true, false};
    case 0x2F:
        return {2, value_type::i32, false, false};
    case 0x30:
        return {1, value_type::i64, true, false};
    case 0x31:
        return {1, value_type::i64, false, false};
    case 0x32:
        return {2, value_type::i64, true, false};
    case 0x33:
        return {2, value_type::i64, false, false};
    case 0x34:
        return {4, value_type::i64, true, false};
    case 0x35:
        return {4, value_type::i64, false, false};
    case 0x36:
        return {4, value_type::i32, false, true};
    case 0x37:
        return {8, value_type::i64, false, true};
    case 0x3A:
        return {1, value_type::i32, false, true};
    case 0x3B:
        return {2, value_type::i32, false, true};
    case 0x3C:
        return {1, value_type::i64, false, true};
    case 0x3D:
        return {2, value_type::i64, false, true};
    default:
        return {4, value_type::i64, false, true}; // 3Eh, i64.store32
    }
}

// Checks the address at `depth` plus `offset` for `width` bytes and returns
// how the bytes are addressed: BX less the width's last byte, or a constant.
std::string address(function_context& f, std::size_t depth, std::uint32_t offset, int width) {
    const operand a = f.stack[depth];
    const std::uint64_t last = std::uint64_t{offset} + static_cast<std::uint64_t>(width - 1);
    const std::uint64_t size = std::uint64_t{f.m->memory_pages} * 65536;
    use_piece(f, "trap");
    if (a.at == where::constant) {
        const std::uint64_t place = std::uint64_t{a.value} + offset;
        if (place + static_cast<std::uint64_t>(width) <= size) {
            return std::to_string(place);
        }
        emit(f.code, "call __trap_memory");
        return "0";
    }
    if (size == 0 || last > 0xFFFF) {
        emit(f.code, "call __trap_memory");
        return "bx";
    }
    if (a.at == where::local && f.checked[a.value] > last) {
        // Checked since it last changed, for this many bytes or more.
        emit(f.code, "mov bx,%s", word_of(f, a, depth, 0).c_str());
        return offset == 0 ? std::string("bx") : "bx+" + std::to_string(offset);
    }
    if (a.at == where::local) {
        f.checked[a.value] = static_cast<std::uint32_t>(last) + 1;
    }
    const std::uint32_t outside = new_label(*f.p);
    const std::uint32_t inside = new_label(*f.p);
    if (a.at == where::reg) {
        emit(f.code, "mov bx,ax");
        emit(f.code, "or dx,dx");
    } else {
        emit(f.code, "mov bx,%s", word_of(f, a, depth, 0).c_str());
        emit(f.code, "cmp word %s,0", word_of(f, a, depth, 1).c_str());
    }
    if (last == 0) {
        emit(f.code, "jz short %s", label_name(inside).c_str());
    } else {
        emit(f.code, "jnz short %s", label_name(outside).c_str());
        emit(f.code, "add bx,%u", static_cast<unsigned>(last));
        emit(f.code, "jnc short %s", label_name(inside).c_str());
    }
    label(f.code, outside);
    emit(f.code, "call __trap_memory");
    label(f.code, inside);
    return width == 1 ? std::string("bx") : "bx-" + std::to_string(width - 1);
}

std::string at(const std::string& base, int byte) {
    return "[" + base + "+" + std::to_string(byte) + "]";
}

void load(function_context& f, const access& x, std::uint32_t offset) {
    const std::size_t d = top(f);
    if (f.stack[d].at != where::reg) {
        spill_register(f);
    }
    const std::string base = address(f, d, offset, x.width);
    f.stack.pop_back();
    if (x.width == 8) {
        push(f, operand{value_type::i64, where::slot, 0});
        for (int w = 0; w < 4; ++w) {
            emit(f.code, "mov ax,%s", at(base, 2 * w).c_str());
            emit(f.code, "mov %s,ax", memory_word(slot_offset(f, d) + 2 * w).c_str());
        }
        return;
    }
    switch (x.width) {
    case 1:
        if (x.is_signed) {
            emit(f.code, "mov al,%s", at(base, 0).c_str());
            emit(f.code, "cbw");
            emit(f.code, "cwd");
        } else {
            emit(f.code, "xor ax,ax");
            emit(f.code, "mov al,%s", at(base, 0).c_str());
            emit(f.code, "cwd");
        }
        break;
    case 2:
        emit(f.code, "mov ax,%s", at(base, 0).c_str());
        emit(f.code, x.is_signed ? "cwd" : "xor dx,dx");
        break;
    default:
        emit(f.code, "mov ax,%s", at(base, 0).c_str());
        emit(f.code, "mov dx,%s", at(base, 2).c_str());
        break;
    }
    if (x.type == value_type::i32) {
        push(f, operand{value_type::i32, where::reg, 0});
        return;
    }
    push(f, operand{value_type::i64, where::slot, 0});
    const int s = slot_offset(f, d);
    emit(f.code, "mov %s,ax", memory_word(s).c_str());
    emit(f.code, "mov %s,dx", memory_word(s + 2).c_str());
    if (x.is_signed) {
        emit(f.code, "mov ax,dx");
        emit(f.code, "cwd");
        emit(f.code, "mov %s,dx", memory_word(s + 4).c_str());
        emit(f.code, "mov %s,dx", memory_word(s + 6).c_str());
    } else {
        emit(f.code, "xor ax,ax");
        emit(f.code, "mov %s,ax", memory_word(s + 4).c_str());
        emit(f.code, "mov %s,ax", memory_word(s + 6).c_str());
    }
}

void store(function_context& f, const access& x, std::uint32_t offset) {
    const std::size_t v = top(f);
    const std::size_t a = v - 1;
    const operand value = f.stack[v];
    if (f.stack[a].at != where::reg && value.at != where::reg) {
        spill_register(f);
    }
    const std::string base = address(f, a, offset, x.width);
    const int words = x.width == 1 ? 0 : x.width / 2;
    if (x.width == 1) {
        if (value.at == where::constant) {
            emit(f.code, "mov byte %s,%u", at(base, 0).c_str(), value.value & 0xFF);
        } else if (value.at == where::reg) {
            emit(f.code, "mov %s,al", at(base, 0).c_str());
        } else {
            emit(f.code, "mov al,%s", word_of(f, value, v, 0).c_str());
            emit(f.code, "mov %s,al", at(base, 0).c_str());
        }
    }
    for (int w = 0; w < words; ++w) {
        if (value.at == where::constant) {
            emit(f.code, "mov word %s,%s", at(base, 2 * w).c_str(),
                 word_of(f, value, v, w).c_str());
        } else if (value.at == where::reg) {
            emit(f.code, "mov %s,%s", at(base, 2 * w).c_str(), w == 0 ? "ax" : "dx");
        } else {
            emit(f.code, "mov ax,%s", word_of(f, value, v, w).c_str());
            emit(f.code, "mov %s,ax", at(base, 2 * w).c_str());
        }
    }
    f.stack.resize(a);
}

} // namespace

void lower_memory(function_context& f, const instruction& i) {
    if (!f.m->has_memory) {
        refuse(f, "the module has no memory");
        return;
    }
    if (i.opcode == 0x3F || i.opcode == 0x40) {
        if (i.a != 0) {
            refuse(f, "memory index other than 0");
            return;
        }
        if (i.opcode == 0x3F) {
            push(f, operand{value_type::i32, where::constant, f.m->memory_pages});
            return;
        }
        // The memory cannot grow: growing by nothing gives its size, by
        // anything else -1.
        if (f.stack.size() <= f.blocks.back().height || f.stack.back().type != value_type::i32) {
            refuse(f, "an i32 operand expected");
            return;
        }
        load_in_register(f, top(f));
        const std::uint32_t same = new_label(*f.p);
        emit(f.code, "or ax,dx");
        emit(f.code, "mov ax,%u", f.m->memory_pages);
        emit(f.code, "mov dx,0");
        emit(f.code, "jz short %s", label_name(same).c_str());
        emit(f.code, "mov ax,-1");
        emit(f.code, "mov dx,ax");
        label(f.code, same);
        return;
    }
    const access x = access_of(i.opcode);
    if (i.a > 3 || (1 << i.a) > x.width) {
        refuse(f, "alignment larger than the access");
        return;
    }
    const std::size_t operands = x.is_store ? 2 : 1;
    if (f.stack.size() < f.blocks.back().height + operands ||
        f.stack[f.stack.size() - operands].type != value_type::i32 ||
        (x.is_store && f.stack.back().type != x.type)) {
        refuse(f, "the operands have the wrong types");
        return;
    }
    if (x.is_store) {
        store(f, x, i.b);
    } else {
        load(f, x, i.b);
    }
}

void lower_bulk_memory(function_context& f, const instruction& i) {
    if (!f.m->has_memory || i.a != 0) {
        refuse(f, "the module has no memory 0");
        return;
    }
    if (f.stack.size() < f.blocks.back().height + 3) {
        refuse(f, "three operands expected");
        return;
    }
    for (std::size_t k = 1; k <= 3; ++k) {
        if (f.stack[f.stack.size() - k].type != value_type::i32) {
            refuse(f, "i32 operands expected");
            return;
        }
    }
    flush(f);
    const bool fill = i.opcode == 0xFC0B;
    use_piece(f, fill ? "memory_fill" : "memory_copy");
    emit(f.code, "lea si,%s", memory_word(slot_offset(f, f.stack.size() - 3)).c_str());
    call_on_slots(f, fill ? "__memory_fill" : "__memory_copy");
    f.stack.resize(f.stack.size() - 3);
}

} // namespace wasm_to_8086
