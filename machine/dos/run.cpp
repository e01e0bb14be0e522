// SPDX-License-Identifier: MIT
// The run loop: the processor runs the program, and when it reaches one of
// the entry points that the interrupt table leads to, F000:n for interrupt
// n, the service of that interrupt answers in its place. A fault that the
// program left to the machine stops the run, with the address the processor
// gave in the interrupt frame.
#include "machine/dos/services.h"

namespace machine::dos {
namespace {

constexpr u32 entry_points = u32{rom_segment} << 4;
// An IRET in the ROM past the entry points: a service returns through it,
// so that the caller's FLAGS come back as its processor restores them.
constexpr u16 return_offset = 0x0100;

u16 frame_word(const machine& m, u16 at) {
    const u16 sp = low_word(m.cpu.r[cpu::esp]);
    const u16 segment = m.cpu.seg[cpu::ss];
    return static_cast<u16>(peek(m, segment, static_cast<u16>(sp + at)) |
                            peek(m, segment, static_cast<u16>(sp + at + 1)) << 8);
}

served stop_at_caller(machine& m, stop_reason why) {
    m.state = status::stopped;
    m.stop = why;
    m.stop_offset = frame_word(m, 0);
    m.stop_segment = frame_word(m, 2);
    return served::over;
}

served serve(machine& m, u8 vector) {
    switch (vector) {
    case 0x00:
        return stop_at_caller(m, stop_reason::divide_error);
    case 0x05:
        return stop_at_caller(m, stop_reason::bound_range);
    case 0x06:
        return stop_at_caller(m, stop_reason::invalid_opcode);
    case 0x07:
        return stop_at_caller(m, stop_reason::no_coprocessor);
    case 0x0C:
    case 0x0D:
        return stop_at_caller(m, stop_reason::general_protection);
    case 0x10:
        return video_service(m);
    case 0x16:
        return keyboard_service(m);
    case 0x20:
        m.errorlevel = 0;
        m.state = status::ended;
        return served::over;
    case 0x21:
        return dos_service(m);
    default:
        return served::done; // nothing to do: straight back
    }
}

} // namespace

void answer_flag(machine& m, u32 flag, bool set) {
    const u16 sp = low_word(m.cpu.r[cpu::esp]);
    const u16 at = static_cast<u16>(sp + 4);
    u16 flags = frame_word(m, 4);
    flags = static_cast<u16>(set ? flags | flag : flags & ~flag);
    poke_word(m, m.cpu.seg[cpu::ss], at, flags);
}

served unsupported(machine& m, u16 service) {
    m.stop_service = service;
    return stop_at_caller(m, stop_reason::unsupported_service);
}

const char* describe(stop_reason reason) {
    switch (reason) {
    case stop_reason::none:
        break;
    case stop_reason::divide_error:
        return "divide error";
    case stop_reason::invalid_opcode:
        return "invalid opcode";
    case stop_reason::general_protection:
        return "general protection fault";
    case stop_reason::bound_range:
        return "BOUND range exceeded";
    case stop_reason::no_coprocessor:
        return "no coprocessor";
    case stop_reason::halted:
        return "halted";
    case stop_reason::unsupported_service:
        return "unsupported service";
    }
    return "running";
}

status run(machine& m, u32 budget) {
    if (m.state == status::ended || m.state == status::stopped) {
        return m.state;
    }
    m.state = status::running;
    // A ring of the bell ends the budget, so that a face can sound it and
    // show the screen as it stood when it rang.
    const u32 bells = m.screen.bells;
    u64 done = 0;
    while (done < budget && m.state == status::running && m.screen.bells == bells) {
        const u32 at = (linear(m.cpu.seg[cpu::cs], 0) + m.cpu.ip) & (cpu::address_space - 1);
        if (at - entry_points >= 0x100) {
            ++done;
            ++m.instructions;
            if (!cpu::step(m.cpu, m.memory)) {
                m.state = status::stopped;
                m.stop = stop_reason::halted;
                m.stop_segment = m.cpu.seg[cpu::cs];
                m.stop_offset = static_cast<u16>(m.cpu.ip);
            }
            continue;
        }
        // The call is one, and its work the rest; the budget leaves it at
        // least one more, so that every call makes headway.
        const u64 left = budget - done - 1;
        m.allowance = left == 0 ? 1 : static_cast<u32>(left);
        m.spent = 0;
        m.bells_before = bells;
        const served answer = serve(m, static_cast<u8>(at - entry_points));
        done += m.spent;
        switch (answer) {
        case served::done:
            m.resuming = false;
            m.cpu.seg[cpu::cs] = rom_segment;
            m.cpu.ip = return_offset;
            ++done;
            ++m.instructions;
            break;
        case served::waiting: // asked again when a key comes, at no cost
            m.state = status::waiting_for_key;
            m.stop_offset = frame_word(m, 0);
            m.stop_segment = frame_word(m, 2);
            break;
        case served::paused:
            ++done;
            break;
        case served::over:
            m.resuming = false;
            ++done;
            ++m.instructions;
            break;
        }
    }
    m.executed += done;
    return m.state;
}

} // namespace machine::dos
