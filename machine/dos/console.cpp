// SPDX-License-Identifier: MIT
// The console device, CON, as DOSBox has it: writes go through the BIOS
// teletype, a line feed that no carriage return came before gets one, and a
// read takes keys until Enter, echoing them.
#include "machine/dos/services.h"

namespace machine::dos {
namespace {

void show(machine& m, u8 byte) {
    screen::teletype(m.screen, byte);
    if (m.files.console_shows != nullptr) {
        m.files.console_shows(byte);
    }
}

} // namespace

void console_write(machine& m, u8 byte) {
    if (byte == '\n' && m.last_written != '\r') {
        show(m, '\r');
    }
    show(m, byte);
    m.last_written = byte;
}

// The line is built in the caller's buffer as keys come, so a read that
// waits for a key goes on where it was when the call is made again. The
// read ends at Enter, stored as CR LF when the buffer has room for both, or
// when the buffer is full. Backspace takes back a character and rubs it
// out on the screen; every other key, Ctrl-Z and Ctrl-C among them, is
// stored and echoed as it is.
served console_read(machine& m, u16 segment, u16 offset, u16 size) {
    if (!m.reading) {
        m.reading = true;
        m.read_count = 0;
    }
    while (m.read_count < size) {
        if (keys::empty(m.keys)) {
            return served::waiting;
        }
        const u8 key = static_cast<u8>(keys::take(m.keys));
        const auto store = [&](u8 byte) {
            poke(m, segment, static_cast<u16>(offset + m.read_count), byte);
            ++m.read_count;
        };
        if (key == '\r') {
            store('\r');
            if (m.read_count < size) {
                store('\n');
            }
            show(m, '\r');
            show(m, '\n');
            break;
        }
        if (key == 0x08 && size != 1) {
            if (m.read_count == 0) {
                continue;
            }
            --m.read_count;
            show(m, 0x08);
            show(m, ' ');
        } else {
            store(key);
        }
        show(m, key);
    }
    m.reading = false;
    set_low_word(m.cpu.r[cpu::eax], m.read_count);
    answer_carry(m, false);
    return served::done;
}

} // namespace machine::dos
