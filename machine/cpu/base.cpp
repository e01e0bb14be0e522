// SPDX-License-Identifier: MIT
// The one-byte opcode map: the 8086's set, the 80186's additions and the
// 80386's operand and address sizes on them.
#include "machine/cpu/core.h"

namespace machine::cpu {

namespace {

// Where the 80186 brought PUSHA POPA BOUND (60-62), PUSH imm, IMUL imm, INS
// and OUTS (68-6F), shifts by imm8 (C0 C1), ENTER and LEAVE (C8 C9), the
// 8086's decoder ignores one bit of the opcode and runs the conditional
// jumps (70-7F), RET imm16 and RET (C2 C3), RETF imm16 and RETF (CA CB).
// ARPL (63) is a protected-mode instruction and 64-67 are prefixes from
// the 80386 on: on the 80186 and later none of them has a case below.
u32 as_the_8086_decodes(u32 op) {
    if (op >= 0x60 && op <= 0x6F) {
        return op + 0x10;
    }
    if (op == 0xC0 || op == 0xC1 || op == 0xC8 || op == 0xC9) {
        return op + 2;
    }
    return op;
}

void group1(context& c, u32 op) {
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    decode_modrm(c);
    u32 a = get_rm(c, size);
    // The immediate follows the ModRM byte and any displacement, so it is fetched after
    // decode_modrm. 81 has a full-size immediate; the others have one byte, sign-extended and then
    // cut to the operand size: 83 with FFh gives FFFFh for a word operand.
    u32 b = op == 0x81 ? fetch(c, size) : u32(i32(i8(fetch8(c)))) & size_mask(size);
    u32 r = alu(c.s, c.reg, a, b, size);
    // /7 is CMP, which sets the flags and leaves the operand as it was.
    if (c.reg != 7) {
        set_rm(c, size, r);
    }
}

void group2(context& c, u32 op) {
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    decode_modrm(c);
    u32 v = get_rm(c, size);
    u32 count = op < 0xD0 ? fetch8(c) : op < 0xD2 ? 1 : c.s.r[ecx] & 0xFF;
    // The 80186 and later use the count's five low bits, the 8086 all of CL.
    if (c.s.kind != model::i8086) {
        count &= 31;
    }
    if (count == 0) {
        return;
    }
    if (c.reg == 6 && c.s.kind == model::i8086) {
        // SETMO (SETMOC by CL): the 8086's /6 sets every bit, with the
        // flags of an OR.
        set_rm(c, size, alu(c.s, 1, v, size_mask(size), size));
    } else {
        set_rm(c, size, shift(c.s, c.reg, v, count, size));
    }
}

void group3(context& c, u32 op) {
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    decode_modrm(c);
    u32 v = get_rm(c, size);
    switch (c.reg) {
    case 0:
    case 1: // the 8086 decodes /1 as TEST too
        // Only TEST has an immediate in this group, so the fetch belongs inside this case; for the
        // other forms it would swallow the start of the next instruction.
        alu(c.s, 4, v, fetch(c, size), size);
        break;
    case 2:
        set_rm(c, size, ~v);
        break;
    case 3:
        // NEG is computed as 0 - v, so its flags are those of that subtraction.
        set_rm(c, size, alu(c.s, 5, 0, v, size));
        break;
    case 4:
    case 5:
        multiply(c, v, size, c.reg == 5);
        break;
    default:
        divide(c, v, size, c.reg == 7);
        break;
    }
}

// INC DEC CALL CALLF JMP JMPF PUSH on r/m (FE takes only INC and DEC).
void group5(context& c, u32 op) {
    u32 size = op == 0xFE ? 1 : c.opsize;
    decode_modrm(c);
    state& s = c.s;
    u32 r = c.reg;
    // The 8086 runs FF /7 as PUSH (/6).
    if (r == 7 && op == 0xFF && s.kind == model::i8086) {
        r = 6;
    }
    if (r == 7 || (op == 0xFE && r > 1) || ((r == 3 || r == 5) && c.mod == 3)) {
        invalid(c);
        return;
    }
    u32 v = get_rm(c, size);
    switch (r) {
    case 0:
    case 1:
        set_rm(c, size, inc_dec(s, v, r == 1, size));
        break;
    case 2:
        push(c, s.ip, size);
        jump(c, v);
        break;
    case 3:
    case 5: {
        u32 segment = read(c, c.ea_seg, second_part(c, size), 2);
        if (r == 3) {
            push(c, s.seg[cs], size);
            push(c, s.ip, size);
        }
        far_jump(c, v, segment);
        break;
    }
    case 4:
        jump(c, v);
        break;
    default:
        // PUSH SP as the model pushes it (see 54).
        if (c.mod == 3 && c.rm == esp && s.kind <= model::i80186) {
            v -= 2;
        }
        push(c, v, size);
        break;
    }
}

void alu_form(context& c, u32 op) {
    // The opcode holds two fields: the low three bits pick the operand form and the bits above
    // them the operation. 2Bh is operation 5 (SUB) in form 3, a full-size register minus r/m.
    u32 form = op & 7;
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    u32 kind = op >> 3;
    if (form >= 4) {
        u32 a = get_reg(c.s, eax, size);
        u32 r = alu(c.s, kind, a, fetch(c, size), size);
        if (kind != 7) {
            set_reg(c.s, eax, size, r);
        }
        return;
    }
    decode_modrm(c);
    u32 a = get_rm(c, size);
    u32 b = get_reg(c.s, c.reg, size);
    if (form < 2) {
        u32 r = alu(c.s, kind, a, b, size);
        if (kind != 7) {
            set_rm(c, size, r);
        }
    } else {
        // In forms 2 and 3 the register is the destination, so it becomes the left operand. The
        // order matters for SUB, SBB and CMP.
        u32 r = alu(c.s, kind, b, a, size);
        if (kind != 7) {
            set_reg(c.s, c.reg, size, r);
        }
    }
}

// The 8086 on a register operand: the address it still holds from the last
// memory operand, in the data segment (or the override).
bool as_the_8086_last_address(context& c) {
    if (c.mod != 3 || c.s.kind != model::i8086) {
        return c.mod != 3;
    }
    c.ea = c.s.last_ea & 0xFFFF;
    c.ea_seg = data_seg(c);
    return true;
}

// LES LDS LSS LFS LGS: an offset and then a segment from memory.
void load_far(context& c, u32 segreg) {
    decode_modrm(c);
    if (!as_the_8086_last_address(c)) {
        invalid(c);
        return;
    }
    u32 off = read(c, c.ea_seg, c.ea, c.opsize);
    u32 sel = read(c, c.ea_seg, second_part(c, c.opsize), 2);
    if (c.fault != no_fault) {
        return;
    }
    set_reg(c.s, c.reg, c.opsize, off);
    c.s.seg[segreg] = u16(sel);
}

void enter(context& c) {
    state& s = c.s;
    u32 frame = fetch(c, 2);
    // The nesting level counts modulo 32.
    u32 level = fetch8(c) & 31;
    u32 size = c.opsize;
    push(c, s.r[ebp], size);
    // This is SP just after BP was saved. It becomes the new BP, but BP itself is set at the end
    // because the loop below still walks the old frame.
    u32 frame_ptr = s.r[esp] & 0xFFFF;
    u32 bp = s.r[ebp] & 0xFFFF;
    // Copies level - 1 frame pointers from the enclosing frame, stepping down from the old BP.
    // Level 2 copies one, and the push after the loop adds the new frame's own pointer.
    for (u32 i = 1; i < level; ++i) {
        bp = (bp - size) & 0xFFFF;
        push(c, read(c, ss, bp, size), size);
    }
    if (level > 0) {
        push(c, frame_ptr, size);
    }
    set_reg(s, ebp, size, frame_ptr);
    // Reserves the locals below the saved pointers. ENTER 4, 0 with SP = 0100h saves BP at 00FEh,
    // sets BP to 00FEh and leaves SP at 00FAh.
    set_reg(s, esp, 2, (s.r[esp] - frame) & 0xFFFF);
}

void software_interrupt(context& c, u32 vector) {
    // The return address is the current IP, so a caller must have fetched the whole instruction
    // first. INT n does, as its vector byte is fetched while the argument is evaluated.
    take_interrupt(c, vector, c.s.ip);
    c.no_trap = true;
}

} // namespace

void execute_base(context& c, u32 op) {
    state& s = c.s;
    if (s.kind == model::i8086) {
        op = as_the_8086_decodes(op);
    }
    if (op < 0x40 && (op & 7) < 6) {
        alu_form(c, op);
        return;
    }
    u32 size = (op & 1) != 0 ? c.opsize : 1;
    switch (op) {
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
        push(c, s.seg[op >> 3], c.opsize);
        break;
    case 0x0F: // POP CS on the 8086; the 80186 has no such instruction
        if (s.kind != model::i8086) {
            invalid(c);
            break;
        }
        [[fallthrough]];
    case 0x07:
    case 0x17:
    case 0x1F:
        s.seg[op >> 3] = u16(pop(c, c.opsize));
        break;
    case 0x27:
    case 0x2F:
    case 0x37:
    case 0x3F:
        decimal_adjust(c, op);
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47:
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
    case 0x4C:
    case 0x4D:
    case 0x4E:
    case 0x4F:
        set_reg(s, op & 7, c.opsize,
                inc_dec(s, get_reg(s, op & 7, c.opsize), op >= 0x48, c.opsize));
        break;
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x55:
    case 0x56:
    case 0x57:
        push(c, s.r[op & 7], c.opsize);
        break;
    case 0x54:
        // The 8086 and 80186 store SP as it is after the decrement.
        push(c, s.kind <= model::i80186 ? s.r[esp] - 2 : s.r[esp], c.opsize);
        break;
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x5F: {
        u32 v = pop(c, c.opsize);
        set_reg(s, op & 7, c.opsize, v);
        break;
    }
    case 0x60: {
        u32 sp = s.r[esp];
        // Where one of the eight would straddle the end of the segment (a
        // word with SP odd and below 16) the 80286 and 80386 fault before
        // they write any. (With SP 1, 3 or 5 the chips shut down; here that
        // is the same fault.)
        bool straddles = false;
        for (u32 i = 1; i <= 8; ++i) {
            straddles |= ((sp - i * c.opsize) & 0xFFFF) > 0x10000U - c.opsize;
        }
        if (straddles && s.kind >= model::i286) {
            raise(c, 13);
            break;
        }
        for (u32 r = 0; r < 8; ++r) {
            push(c, r == esp ? sp : s.r[r], c.opsize);
        }
        break;
    }
    case 0x61:
        for (u32 r = 8; r-- > 0;) {
            u32 v = pop(c, c.opsize);
            if (r != esp) {
                set_reg(s, r, c.opsize, v);
            }
        }
        break;
    case 0x62: {
        decode_modrm(c);
        if (c.mod == 3) {
            invalid(c);
            break;
        }
        i64 index = signed_value(get_reg(s, c.reg, c.opsize), c.opsize);
        i64 low = signed_value(read(c, c.ea_seg, c.ea, c.opsize), c.opsize);
        i64 high = signed_value(read(c, c.ea_seg, second_part(c, c.opsize), c.opsize), c.opsize);
        if (index < low || index > high) {
            raise(c, 5);
        }
        break;
    }
    case 0x68:
        push(c, fetch(c, c.opsize), c.opsize);
        break;
    case 0x6A:
        push(c, u32(i32(i8(fetch8(c)))), c.opsize);
        break;
    case 0x69:
    case 0x6B: {
        decode_modrm(c);
        u32 a = get_rm(c, c.opsize);
        u32 b = op == 0x69 ? fetch(c, c.opsize) : u32(i32(i8(fetch8(c))));
        set_reg(s, c.reg, c.opsize, imul(s, a, b, c.opsize));
        break;
    }
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
        string_op(c, op);
        break;
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x73:
    case 0x74:
    case 0x75:
    case 0x76:
    case 0x77:
    case 0x78:
    case 0x79:
    case 0x7A:
    case 0x7B:
    case 0x7C:
    case 0x7D:
    case 0x7E:
    case 0x7F: {
        u32 rel = u32(i32(i8(fetch8(c))));
        if (condition(s, op & 15)) {
            jump(c, s.ip + rel);
        }
        break;
    }
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
        group1(c, op);
        break;
    case 0x84:
    case 0x85:
        decode_modrm(c);
        alu(s, 4, get_rm(c, size), get_reg(s, c.reg, size), size);
        break;
    case 0x86:
    case 0x87: {
        decode_modrm(c);
        u32 a = get_rm(c, size);
        u32 b = get_reg(s, c.reg, size);
        set_rm(c, size, b);
        if (c.fault == no_fault) {
            set_reg(s, c.reg, size, a);
        }
        break;
    }
    case 0x88:
    case 0x89:
        decode_modrm(c);
        set_rm(c, size, get_reg(s, c.reg, size));
        break;
    case 0x8A:
    case 0x8B:
        decode_modrm(c);
        set_reg(s, c.reg, size, get_rm(c, size));
        break;
    case 0x8C:
    case 0x8E: {
        decode_modrm(c);
        // The 8086 and 80186 see only two bits of the segment number.
        u32 sr = s.kind <= model::i80186 ? c.reg & 3 : c.reg;
        u32 count = s.kind == model::i386 ? 6 : 4;
        if (sr >= count || (op == 0x8E && sr == cs && s.kind >= model::i286)) {
            invalid(c);
            break;
        }
        if (op == 0x8C) {
            // A register gets the selector zero-extended; memory a word.
            set_rm(c, c.mod == 3 ? c.opsize : 2, s.seg[sr]);
        } else {
            u32 v = get_rm(c, 2);
            if (c.fault == no_fault) {
                s.seg[sr] = u16(v);
            }
        }
        break;
    }
    case 0x8D:
        decode_modrm(c);
        if (!as_the_8086_last_address(c)) {
            invalid(c);
        } else {
            set_reg(s, c.reg, c.opsize, c.ea);
        }
        break;
    case 0x8F: {
        decode_modrm(c);
        // The 8086 ignores the reg field.
        if (c.reg != 0 && s.kind != model::i8086) {
            invalid(c);
            break;
        }
        // The operand's address takes ESP as it is after the pop, and a
        // fault in the write leaves SP popped.
        u32 sp = s.r[esp];
        u32 v = pop(c, c.opsize);
        if (c.esp_based) {
            c.ea += s.r[esp] - sp;
        }
        if (c.fault == no_fault) {
            c.kept |= 1U << esp;
            set_rm(c, c.opsize, v);
        }
        break;
    }
    case 0x90:
        break;
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x95:
    case 0x96:
    case 0x97: {
        u32 a = get_reg(s, eax, c.opsize);
        set_reg(s, eax, c.opsize, get_reg(s, op & 7, c.opsize));
        set_reg(s, op & 7, c.opsize, a);
        break;
    }
    case 0x98:
        if (c.opsize == 2) {
            set_reg(s, eax, 2, u32(i32(i8(s.r[eax]))));
        } else {
            s.r[eax] = u32(i32(i16(s.r[eax])));
        }
        break;
    case 0x99:
        set_reg(s, edx, c.opsize, (get_reg(s, eax, c.opsize) & sign_bit(c.opsize)) != 0 ? ~0U : 0);
        break;
    case 0x9A: {
        u32 off = fetch(c, c.opsize);
        u32 sel = fetch(c, 2);
        push(c, s.seg[cs], c.opsize);
        push(c, s.ip, c.opsize);
        far_jump(c, off, sel);
        break;
    }
    case 0x9B: // WAIT: no coprocessor to wait for
        break;
    case 0x9C:
        push(c, s.flags, c.opsize);
        break;
    case 0x9D: {
        u32 v = pop(c, c.opsize);
        if (c.opsize == 2) {
            v = (v & 0xFFFF) | (s.flags & 0xFFFF0000U);
        }
        load_flags(s, v);
        break;
    }
    case 0x9E:
        set_status(s, (s.r[eax] >> 8) & 0xFF, sign | zero | adjust | parity | carry);
        break;
    case 0x9F:
        set_reg(s, 4, 1, s.flags & 0xFF);
        break;
    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3: {
        u32 off = fetch(c, c.adsize);
        if (op < 0xA2) {
            set_reg(s, eax, size, read(c, data_seg(c), off, size));
        } else {
            write(c, data_seg(c), off, size, get_reg(s, eax, size));
        }
        break;
    }
    case 0xA8:
    case 0xA9:
        alu(s, 4, get_reg(s, eax, size), fetch(c, size), size);
        break;
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xB3:
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB7:
        set_reg(s, op & 7, 1, fetch8(c));
        break;
    case 0xB8:
    case 0xB9:
    case 0xBA:
    case 0xBB:
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xBF:
        set_reg(s, op & 7, c.opsize, fetch(c, c.opsize));
        break;
    case 0xC0:
    case 0xC1:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
        group2(c, op);
        break;
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB: {
        u32 extra = (op & 1) != 0 ? 0 : fetch(c, 2);
        u32 ip = pop(c, c.opsize);
        if (op >= 0xCA) {
            far_jump(c, ip, pop(c, c.opsize));
        } else {
            jump(c, ip);
        }
        set_reg(s, esp, 2, s.r[esp] + extra);
        break;
    }
    case 0xC4:
    case 0xC5:
        load_far(c, op == 0xC4 ? es : ds);
        break;
    case 0xC6:
    case 0xC7: {
        decode_modrm(c);
        // The whole instruction is read first: one too long is that fault
        // rather than an invalid opcode. The 8086 ignores the reg field.
        u32 v = fetch(c, size);
        if (c.reg != 0 && s.kind != model::i8086) {
            invalid(c);
        } else {
            set_rm(c, size, v);
        }
    } break;
    case 0xC8:
        enter(c);
        break;
    case 0xC9:
        set_reg(s, esp, 2, s.r[ebp]);
        set_reg(s, ebp, c.opsize, pop(c, c.opsize));
        break;
    case 0xCC:
        software_interrupt(c, 3);
        break;
    case 0xCD:
        software_interrupt(c, fetch8(c));
        break;
    case 0xCE:
        if ((s.flags & overflow) != 0) {
            software_interrupt(c, 4);
        }
        break;
    case 0xCF: {
        u32 ip = pop(c, c.opsize);
        u32 sel = pop(c, c.opsize);
        u32 f = pop(c, c.opsize);
        if (c.opsize == 2) {
            f = (f & 0xFFFF) | (s.flags & 0xFFFF0000U);
        }
        far_jump(c, ip, sel);
        load_flags(s, f);
        break;
    }
    case 0xD4:
    case 0xD5:
        decimal_adjust(c, op);
        break;
    case 0xD6: // SALC: AL from CF; real 8086, 80286 and 80386 chips run it
        if (s.kind == model::i80186) {
            invalid(c);
            break;
        }
        set_reg(s, eax, 1, (s.flags & carry) != 0 ? 0xFF : 0);
        break;
    case 0xD7:
        set_reg(s, eax, 1,
                read(c, data_seg(c), (s.r[ebx] + (s.r[eax] & 0xFF)) & size_mask(c.adsize), 1));
        break;
    case 0xD8:
    case 0xD9:
    case 0xDA:
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
        // No coprocessor: the 80286 and 80386 report it as not available,
        // the older processors read the operand and go on.
        decode_modrm(c);
        if (s.kind >= model::i286) {
            raise(c, 7);
        }
        break;
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3: {
        u32 rel = u32(i32(i8(fetch8(c))));
        u32 count = get_reg(s, ecx, c.adsize);
        bool taken;
        if (op == 0xE3) {
            taken = count == 0;
        } else {
            count = (count - 1) & size_mask(c.adsize);
            set_reg(s, ecx, c.adsize, count);
            taken = count != 0 && (op == 0xE2 || ((s.flags & zero) != 0) == (op == 0xE1));
        }
        if (taken) {
            jump(c, s.ip + rel);
        }
        break;
    }
    case 0xE4:
    case 0xE5:
    case 0xEC:
    case 0xED:
        // No device answers: a read gives all ones.
        if (op < 0xE8) {
            fetch8(c);
        }
        set_reg(s, eax, size, ~0U);
        break;
    case 0xE6:
    case 0xE7:
        fetch8(c);
        break;
    case 0xEE:
    case 0xEF:
        break;
    case 0xE8: {
        u32 rel = fetch(c, c.opsize);
        push(c, s.ip, c.opsize);
        jump(c, s.ip + rel);
        break;
    }
    case 0xE9: {
        u32 rel = fetch(c, c.opsize);
        jump(c, s.ip + rel);
        break;
    }
    case 0xEA: {
        u32 off = fetch(c, c.opsize);
        far_jump(c, off, fetch(c, 2));
        break;
    }
    case 0xEB: {
        u32 rel = u32(i32(i8(fetch8(c))));
        jump(c, s.ip + rel);
        break;
    }
    case 0xF1: // (a prefix on the 8086)
        // The 80386 without an in-circuit emulator takes it as INT 1, as a
        // real one does; the 80186 and 80286 refuse it here.
        if (s.kind != model::i386) {
            invalid(c);
            break;
        }
        software_interrupt(c, 1);
        break;
    case 0xF4:
        s.halted = true;
        break;
    case 0xF5:
        s.flags ^= carry;
        break;
    case 0xF6:
    case 0xF7:
        group3(c, op);
        break;
    case 0xF8:
    case 0xF9:
        s.flags = (s.flags & ~carry) | (op & 1);
        break;
    case 0xFA:
    case 0xFB:
        s.flags = (s.flags & ~interrupt) | ((op & 1) != 0 ? u32(interrupt) : 0);
        break;
    case 0xFC:
    case 0xFD:
        s.flags = (s.flags & ~direction) | ((op & 1) != 0 ? u32(direction) : 0);
        break;
    case 0xFE:
    case 0xFF:
        group5(c, op);
        break;
    default:
        invalid(c);
        break;
    }
}

} // namespace machine::cpu
