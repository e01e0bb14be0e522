// SPDX-License-Identifier: MIT
// The BIOS services of the text screen (interrupt 10h) and the keyboard
// (interrupt 16h) that DOS programs call directly.
#include "machine/dos/services.h"

namespace machine::dos {

served video_service(machine& m) {
    u32& ax = m.cpu.r[cpu::eax];
    u32& dx = m.cpu.r[cpu::edx];
    switch (high_byte(ax)) {
    case 0x00: // set the mode: every text mode here is 80 by 25
        screen::clear(m.screen);
        charge(m, screen::scroll_work);
        return served::done;
    case 0x02:
        screen::set_cursor(m.screen, high_byte(dx), low_byte(dx));
        return served::done;
    case 0x03:
        set_low_word(dx, static_cast<u16>(m.screen.row << 8 | m.screen.column));
        set_low_word(m.cpu.r[cpu::ecx], 0x0607); // an underline cursor
        return served::done;
    case 0x0E: // the teletype, as DOS's console draws but with no CR of its own
        show(m, low_byte(ax));
        return served::done;
    case 0x0F:
        set_low_word(ax, static_cast<u16>(screen::columns << 8 | 0x03));
        set_high_byte(m.cpu.r[cpu::ebx], 0); // page 0
        return served::done;
    default:
        return unsupported(m, static_cast<u16>(0x1000 | high_byte(ax)));
    }
}

served keyboard_service(machine& m) {
    u32& ax = m.cpu.r[cpu::eax];
    switch (high_byte(ax)) {
    case 0x00:
    case 0x10: // take a key, waiting for one
        if (keys::empty(m.keys)) {
            return served::waiting;
        }
        set_low_word(ax, keys::take(m.keys));
        return served::done;
    case 0x01:
    case 0x11: // look at the next key: ZF set when there is none
        if (keys::empty(m.keys)) {
            answer_flag(m, cpu::zero, true);
        } else {
            set_low_word(ax, m.keys.slots[m.keys.head % keys::capacity]);
            answer_flag(m, cpu::zero, false);
        }
        return served::done;
    case 0x02:
        set_low_byte(ax, 0); // no shift key held
        return served::done;
    case 0x05: // put a key into the queue: AL 1 when it is full
        set_low_byte(ax, keys::put(m.keys, low_word(m.cpu.r[cpu::ecx])) ? 0 : 1);
        return served::done;
    default:
        return unsupported(m, static_cast<u16>(0x1600 | high_byte(ax)));
    }
}

} // namespace machine::dos
