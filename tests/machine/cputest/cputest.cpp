// SPDX-License-Identifier: MIT
// CPUTEST.COM: runs every form of the table (forms.S) on its operands and
// prints a line a run: the form, the registers it reads and FLAGS on entry,
// then the registers it writes, the bytes of memory it changes and the flags
// it defines. A register it should keep but changed is printed after a '!'.
// A line that starts with '~' is one where an engine departs from the
// processor's documentation (departures.h): the comparison with that engine
// leaves it out.
//
// CPUTEST.COM /A also makes the runs that end such an engine.
#include "departures.h"
#include "machine.h"
#include "operands.h"
#include "output.h"

namespace cputest {
namespace {

namespace out = output;

bool run_all = false;

const char* const register_names[] = {"A", "C", "D", "B", "SP", "BP", "SI", "DI"};

void put_register(unsigned index, u32 value) {
    out::character(' ');
    out::text(register_names[index]);
    out::character('=');
    out::hex(value, 8);
}

void put_flags(u32 flags) {
    out::text(" F=");
    out::hex(flags, 4);
}

// The count of a shift or rotate, as the processor masks it.
unsigned masked_count(const form& f, const registers& in) {
    const u32 count = f.vals == V_COUNT || f.vals == V_FEW ? in.r[ecx] & 0xFF : f.count;
    return count & 31;
}

// Which of the form's flags the documentation defines for these operands;
// with `writes` cleared of a result it leaves undefined. The table gives a
// form's flags as the manuals list them; these rules add what depends on
// the count or the source:
// - shifts and rotates by 0 change nothing, so every flag is defined;
// - OF only after a shift or rotate by 1; AF never after a shift;
// - SHL and SHR leave CF undefined from a count of the operand's size on;
// - SHLD and SHRD beyond the operand's size leave the result and all flags
//   undefined;
// - BSF and BSR of zero leave the destination undefined.
u16 defined_flags(const form& f, const registers& in, u16& writes) {
    const unsigned count = masked_count(f, in);
    switch (f.rule) {
    case RULE_SHIFT:
    case RULE_ROTATE:
    case RULE_DOUBLE: {
        if (count == 0) {
            return F_STATUS;
        }
        if (f.rule == RULE_DOUBLE && count > f.size) {
            writes = static_cast<u16>(writes & ~R_EAX);
            return 0;
        }
        u16 flags = f.rule == RULE_ROTATE ? static_cast<u16>(F_STATUS & ~F_OF)
                                          : static_cast<u16>(F_CF | F_PF | F_ZF | F_SF);
        if (count == 1) {
            flags |= F_OF;
        }
        if ((f.notes & NOTE_SHR) != 0 && count >= f.size) {
            flags = static_cast<u16>(flags & ~F_CF);
        }
        return flags;
    }
    case RULE_SCAN:
        if ((in.r[ebx] & size_mask(f.size)) == 0) {
            writes = static_cast<u16>(writes & ~R_EAX);
        }
        return f.defined;
    default:
        return f.defined;
    }
}

// The memory bytes that differ from the case's own, as +offset=byte.
void put_memory(const test_case& c) {
    for (unsigned i = 0; i < memory_size; ++i) {
        if (cputest_mem[i] != c.mem[i]) {
            out::text(" M+");
            out::hex(i, 2);
            out::character('=');
            out::hex(cputest_mem[i], 2);
        }
    }
}

// PUSHA and ENTER store stack addresses; they are printed from SP where the
// stub began, which differs between DOS machines.
void put_stack_words(const form& f) {
    const unsigned width = f.size / 8;
    const unsigned words = f.rule == RULE_PUSHA ? 8 : f.count + 1;
    const u32 start = cputest_sp[0] & (width == 2 ? 0xFFFF : 0xFFFFFFFF);
    out::text(" S=");
    for (unsigned i = 0; i < words; ++i) {
        u32 word = 0;
        for (unsigned b = 0; b < width; ++b) {
            word |= static_cast<u32>(cputest_mem[i * width + b]) << (8 * b);
        }
        // PUSHA's fourth word is SP; ENTER's first one, above level 0, is the
        // frame pointer it made.
        const bool address = f.rule == RULE_PUSHA ? i == 3 : (i == 0 && f.count > 0);
        if (address) {
            word -= start;
        }
        out::hex(word, 2 * static_cast<int>(width));
        if (i + 1 < words) {
            out::character(',');
        }
    }
    if (f.rule == RULE_FRAME) {
        // The frame pointer and SP after ENTER, from the start; a word-sized
        // ENTER keeps the upper half of EBP.
        const u32 bp = cputest_out.r[ebp];
        out::text(" BP=");
        if (width == 2) {
            out::hex(bp >> 16, 4);
            out::text(":S+");
            out::hex(bp - start, 4);
        } else {
            out::text("S+");
            out::hex(bp - start, 8);
        }
        out::text(" SP=S+");
        out::hex(cputest_sp[1] - start, 2 * static_cast<int>(width));
    }
}

void run_once(const form& f, const test_case& c, u32 flags_in) {
    for (unsigned i = 0; i < memory_size; ++i) {
        cputest_mem[i] = c.mem[i];
    }
    cputest_in = c.in;
    cputest_in.flags = 0x0202 | flags_in;
    cputest_faults = 0;
    if (!c.ends_engine || run_all) {
        cputest_exec(f.stub);
    } else {
        cputest_out = cputest_in;
    }
    u16 writes = f.writes;
    const u16 defined = defined_flags(f, c.in, writes);
    const unsigned departing =
        c.ends_engine ? departs_dosbox | departs_dosbox_x : departures(f, c.in);
    if (departing != 0) {
        out::text((departing & departs_dosbox_x) != 0 ? "~BX " : "~B ");
    }
    out::text(f.name);
    for (unsigned r = 0; r < 8; ++r) {
        if ((f.reads & (1u << r)) != 0) {
            put_register(r, cputest_in.r[r]);
        }
    }
    put_flags(flags_in & (F_STATUS | F_DF));
    out::text(" >");
    if (c.ends_engine && !run_all) {
        out::text(" not run\r\n");
        return;
    }
    if (f.rule == RULE_DIVIDE && cputest_faults != 0) {
        out::text(" #DE at +");
        out::hex(cputest_fault_ip - f.stub, 2);
    }
    if (f.rule == RULE_FRAME) {
        writes = static_cast<u16>(writes & ~R_EBP);
    }
    for (unsigned r = 0; r < 8; ++r) {
        if ((writes & (1u << r)) != 0) {
            put_register(r, cputest_out.r[r]);
        }
    }
    if (f.rule == RULE_PUSHA || f.rule == RULE_FRAME) {
        put_stack_words(f);
    } else if ((writes & R_MEM) != 0) {
        put_memory(c);
    }
    if (f.rule != RULE_DIVIDE) {
        put_flags(cputest_out.flags & defined);
    }
    // What the form must keep: the other registers, SP, and the memory
    // area but for the operand the stubs themselves store.
    for (unsigned r = 0; r < 8; ++r) {
        if (r != esp && (f.writes & (1u << r)) == 0 && cputest_out.r[r] != cputest_in.r[r]) {
            out::character(' ');
            out::character('!');
            out::text(register_names[r]);
            out::character('=');
            out::hex(cputest_out.r[r], 8);
        }
    }
    if (cputest_out.r[esp] != cputest_call_sp) {
        out::text(" !SP");
    }
    if ((f.writes & R_MEM) == 0) {
        for (unsigned i = 0; i < memory_size; ++i) {
            const bool stored = i >= operand_offset && i < operand_offset + 4;
            if (!stored && cputest_mem[i] != c.mem[i]) {
                out::text(" !M");
                break;
            }
        }
    }
    out::text("\r\n");
}

void run_case(const form& f, const test_case& c) {
    const u32 flags = c.in.flags;
    switch (f.fin) {
    case FIN_CF:
        run_once(f, c, flags & ~u32{F_CF});
        run_once(f, c, flags | F_CF);
        break;
    case FIN_AF:
        run_once(f, c, flags & ~u32{F_AF});
        run_once(f, c, flags | F_AF);
        break;
    case FIN_AFCF:
        for (u32 both = 0; both < 4; ++both) {
            const u32 set = ((both & 1) != 0 ? F_CF : 0) | ((both & 2) != 0 ? F_AF : 0);
            run_once(f, c, (flags & ~u32{F_CF | F_AF}) | set);
        }
        break;
    default:
        run_once(f, c, flags);
        break;
    }
}

// SETcc and Jcc: AL after each of the 32 combinations of CF PF ZF SF OF,
// a bit each; AF random. Anything but 0 or 1 in AL, or another register
// changed, is printed after a '!'.
void run_condition(const form& f, const test_case& c) {
    u32 taken = 0;
    bool wrong = false;
    for (u32 pattern = 0; pattern < 32; ++pattern) {
        const u32 flags = ((pattern & 1) != 0 ? F_CF : 0) | ((pattern & 2) != 0 ? F_PF : 0) |
                          ((pattern & 4) != 0 ? F_ZF : 0) | ((pattern & 8) != 0 ? F_SF : 0) |
                          ((pattern & 16) != 0 ? F_OF : 0) | (random_word() & F_AF);
        cputest_in = c.in;
        cputest_in.flags = 0x0202 | flags;
        cputest_exec(f.stub);
        const u32 al = cputest_out.r[eax] & 0xFF;
        taken |= (al & 1) << pattern;
        wrong = wrong || al > 1 || (cputest_out.flags & F_STATUS) != flags;
        for (unsigned r = 0; r < 8; ++r) {
            const u32 keep = r == eax ? 0xFFFFFF00u : r == esp ? 0 : 0xFFFFFFFFu;
            wrong = wrong || ((cputest_out.r[r] ^ cputest_in.r[r]) & keep) != 0;
        }
    }
    out::text(f.name);
    out::text(" > ");
    out::hex(taken, 8);
    if (wrong) {
        out::text(" !");
    }
    out::text("\r\n");
}

void run_form(const form& f, const test_case& c) {
    if (f.vals == V_CONDITION) {
        run_condition(f, c);
    } else {
        run_case(f, c);
    }
}

bool asked_for_all() {
    const unsigned length = cputest_tail[0];
    for (unsigned i = 1; i + 1 <= length; ++i) {
        if (cputest_tail[i] == '/' && (cputest_tail[i + 1] | 0x20) == 'a') {
            return true;
        }
    }
    return false;
}

} // namespace
} // namespace cputest

int cputest_main() {
    using namespace cputest;
    run_all = asked_for_all();
    cputest_hook_divide();
    for (const form* f = cputest_forms; f != cputest_forms_end; ++f) {
        each_case(*f, run_form);
    }
    cputest_unhook_divide();
    return output::flush() ? 0 : 1;
}
