// SPDX-License-Identifier: MIT
// The console device, CON, as DOSBox has it: writes go through the BIOS
// teletype, a line feed that no carriage return came before gets one, and a
// read takes keys until Enter, echoing them.
#include "machine/dos/services.h"

namespace machine::dos {

// The host's console is told what the screen shows: a TAB as the blanks
// the teletype draws for it.
void show(machine& m, u8 byte) {
    const u8 column = m.screen.column;
    charge(m, screen::teletype(m.screen, byte));
    if (m.files.console_shows == nullptr) {
        return;
    }
    if (byte != '\t') {
        m.files.console_shows(byte);
        return;
    }
    for (u32 blanks = 8 - column % 8U; blanks > 0; --blanks) {
        m.files.console_shows(' ');
    }
}

void console_write(machine& m, u8 byte) {
    if (byte == '\n' && m.last_written != '\r') {
        show(m, '\r');
    }
    show(m, byte);
    m.last_written = byte;
}

// The line is built in the caller's buffer as keys come, so a read that
// waits for a key, or that the budget paused, goes on where it was when the
// call is made again. The read ends at Enter, stored as CR LF when the
// buffer has room for both, or when the buffer is full. Backspace takes
// back a character and rubs it out on the screen; every other key, Ctrl-Z
// and Ctrl-C among them, is stored and echoed as it is.
served console_read(machine& m, u16 segment, u16 offset, u16 size) {
    begin(m);
    bool took = false;
    while (m.progress < size) {
        if (keys::empty(m.keys)) {
            return served::waiting;
        }
        if (took && must_pause(m)) {
            return served::paused;
        }
        took = true;
        const u8 key = static_cast<u8>(keys::take(m.keys));
        charge(m, 1);
        const auto store = [&](u8 byte) {
            poke(m, segment, static_cast<u16>(offset + m.progress), byte);
            ++m.progress;
        };
        if (key == '\r') {
            store('\r');
            if (m.progress < size) {
                store('\n');
            }
            show(m, '\r');
            show(m, '\n');
            break;
        }
        if (key == 0x08 && size != 1) {
            if (m.progress == 0) {
                continue;
            }
            --m.progress;
            show(m, 0x08);
            show(m, ' ');
        } else {
            store(key);
        }
        show(m, key);
    }
    set_low_word(m.cpu.r[cpu::eax], static_cast<u16>(m.progress));
    answer_carry(m, false);
    return served::done;
}

} // namespace machine::dos
