// SPDX-License-Identifier: MIT
// What the services share: the caller's registers, its memory, and the
// interrupt frame on its stack, whose FLAGS carry a service's answer back.
#pragma once

#include "machine/dos/dos.h"

namespace machine::dos {

// What a service did with the call.
enum class served : u8 {
    done,    // return to the caller
    waiting, // no key yet: the call is made again when one comes
    paused,  // the budget ran out or the bell rang: the call goes on next run
    over,    // the machine's state says why it went no further
};

// A service charges the budget for its work as it goes, and once it has
// done some of it, looks whether it must pause: the budget spent, or the
// bell rung, so that a face shows the screen as it stood at the ring.
inline void charge(machine& m, u32 work) {
    m.spent += work;
}
inline bool must_pause(const machine& m) {
    return m.spent >= m.allowance || m.screen.bells != m.bells_before;
}
// The work the budget leaves the service, at least one.
inline u32 room(const machine& m) {
    return m.spent < m.allowance ? m.allowance - m.spent : 1;
}
// A service begun afresh, or called again after a pause.
inline bool begin(machine& m) {
    if (m.resuming) {
        return false;
    }
    m.resuming = true;
    m.measured = false;
    m.length = 0;
    m.progress = 0;
    return true;
}

inline u8 high_byte(u32 r) {
    return static_cast<u8>(r >> 8);
}
inline u8 low_byte(u32 r) {
    return static_cast<u8>(r);
}
inline u16 low_word(u32 r) {
    return static_cast<u16>(r);
}
inline void set_low_word(u32& r, u16 value) {
    r = (r & 0xFFFF0000U) | value;
}
inline void set_low_byte(u32& r, u8 value) {
    r = (r & 0xFFFFFF00U) | value;
}
inline void set_high_byte(u32& r, u8 value) {
    r = (r & 0xFFFF00FFU) | u32{value} << 8;
}

inline u32 linear(u16 segment, u16 offset) {
    return ((u32{segment} << 4) + offset) & (cpu::address_space - 1);
}
inline u8 peek(const machine& m, u16 segment, u16 offset) {
    return m.memory.bytes[linear(segment, offset)];
}
inline void poke(machine& m, u16 segment, u16 offset, u8 byte) {
    const u32 at = linear(segment, offset);
    if (at < m.memory.rom_start) {
        m.memory.bytes[at] = byte;
    }
}
inline void poke_word(machine& m, u16 segment, u16 offset, u16 word) {
    poke(m, segment, offset, static_cast<u8>(word));
    poke(m, segment, static_cast<u16>(offset + 1), static_cast<u8>(word >> 8));
}

// The caller's FLAGS in the interrupt frame: IP, CS, then FLAGS.
void answer_flag(machine& m, u32 flag, bool set);
inline void answer_carry(machine& m, bool set) {
    answer_flag(m, cpu::carry, set);
}

// A service's refusal of a call it does not know.
served unsupported(machine& m, u16 service);

// A byte through the BIOS teletype, shown on the host's console too, and
// charged.
void show(machine& m, u8 byte);

// DOS's console device, shared by DOS's calls and the BIOS's.
void console_write(machine& m, u8 byte);
served console_read(machine& m, u16 segment, u16 offset, u16 size);

served dos_service(machine& m);      // INT 21h
served video_service(machine& m);    // INT 10h
served keyboard_service(machine& m); // INT 16h

} // namespace machine::dos
