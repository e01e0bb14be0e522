// SPDX-License-Identifier: MIT
// Interrupt 21h: the DOS functions a small .COM program calls. Handles 0 to
// 2 are the standard ones, each the console, NUL, a file the host lends, or
// closed.
#include "machine/dos/services.h"

namespace machine::dos {
namespace {

// The first bytes of a DOS string longer than this are written, no more.
constexpr u32 longest_dollar_text = 0x10000;

device device_of(const machine& m, u16 handle) {
    return handle < 3 ? m.handles[handle] : device::closed;
}

void answer(machine& m, u16 ax, bool failed) {
    set_low_word(m.cpu.r[cpu::eax], ax);
    answer_carry(m, failed);
}

// Writes bytes to a handle, charging a byte to a file or NUL as one and a
// byte to the console as its teletype's work; returns the count written,
// or -1 with `error` set.
int write_bytes(machine& m, u16 handle, const u8* bytes, u32 size, u16& error) {
    switch (device_of(m, handle)) {
    case device::console:
        for (u32 i = 0; i < size; ++i) {
            console_write(m, bytes[i]);
        }
        return static_cast<int>(size);
    case device::null:
        charge(m, size);
        return static_cast<int>(size);
    case device::file:
        charge(m, size);
        return m.files.write(handle, bytes, static_cast<int>(size), &error);
    case device::closed:
        break;
    }
    error = invalid_handle;
    return -1;
}

// The same from the caller's memory at segment:offset, in pieces, for the
// bytes may wrap round the end of the segment, and the budget or a ring of
// the bell may pause the write between two pieces: it goes on from
// `progress`. The console takes a byte a piece, so that a pause comes as
// soon as it must. Gives `served::done` with the count written, or -1 with
// `error` set, in `result`.
served write_handle(machine& m, u16 handle, u16 segment, u16 offset, u32 size, int& result,
                    u16& error) {
    u8 bytes[512];
    const u32 most = device_of(m, handle) == device::console ? 1 : u32{sizeof bytes};
    bool wrote_some = false;
    while (m.progress < size) {
        if (wrote_some && must_pause(m)) {
            return served::paused;
        }
        wrote_some = true;
        u32 piece = size - m.progress < most ? size - m.progress : most;
        piece = piece < room(m) ? piece : room(m);
        for (u32 i = 0; i < piece; ++i) {
            bytes[i] = peek(m, segment, static_cast<u16>(offset + m.progress + i));
        }
        const int wrote = write_bytes(m, handle, bytes, piece, error);
        if (wrote < 0) {
            result = m.progress > 0 ? static_cast<int>(m.progress) : -1;
            return served::done;
        }
        m.progress += static_cast<u32>(wrote);
        if (static_cast<u32>(wrote) < piece) {
            break;
        }
    }
    result = static_cast<int>(m.progress);
    return served::done;
}

// A read from a file, in pieces that the budget may pause between, as a
// write.
served read_file(machine& m, u16 handle, u16 segment, u16 offset, u16 size) {
    u8 bytes[512];
    bool read_some = false;
    while (m.progress < size) {
        if (read_some && must_pause(m)) {
            return served::paused;
        }
        read_some = true;
        u32 piece = size - m.progress < sizeof bytes ? size - m.progress : u32{sizeof bytes};
        piece = piece < room(m) ? piece : room(m);
        u16 error = read_fault;
        const int got = m.files.read(handle, bytes, static_cast<int>(piece), &error);
        if (got < 0) {
            if (m.progress == 0) {
                answer(m, error, true);
                return served::done;
            }
            break;
        }
        charge(m, static_cast<u32>(got));
        for (int i = 0; i < got; ++i) {
            poke(m, segment, static_cast<u16>(offset + m.progress + static_cast<u32>(i)), bytes[i]);
        }
        m.progress += static_cast<u32>(got);
        if (static_cast<u32>(got) < piece) {
            break;
        }
    }
    answer(m, static_cast<u16>(m.progress), false);
    return served::done;
}

served read_handle(machine& m) {
    const u16 handle = low_word(m.cpu.r[cpu::ebx]);
    const u16 size = low_word(m.cpu.r[cpu::ecx]);
    const u16 segment = m.cpu.seg[cpu::ds];
    const u16 offset = low_word(m.cpu.r[cpu::edx]);
    switch (device_of(m, handle)) {
    case device::console:
        return console_read(m, segment, offset, size);
    case device::null:
        answer(m, 0, false);
        return served::done;
    case device::file:
        begin(m);
        return read_file(m, handle, segment, offset, size);
    case device::closed:
        break;
    }
    answer(m, invalid_handle, true);
    return served::done;
}

served write_to_handle(machine& m) {
    begin(m);
    u16 error = write_fault;
    int wrote = 0;
    if (write_handle(m, low_word(m.cpu.r[cpu::ebx]), m.cpu.seg[cpu::ds],
                     low_word(m.cpu.r[cpu::edx]), low_word(m.cpu.r[cpu::ecx]), wrote,
                     error) == served::paused) {
        return served::paused;
    }
    if (wrote < 0) {
        answer(m, error, true);
    } else {
        answer(m, static_cast<u16>(wrote), false);
    }
    return served::done;
}

// Function 09h: the string up to its '$' is measured first, a byte of the
// budget for each byte looked at, then written; either may pause.
served write_dollar_text(machine& m) {
    const u16 segment = m.cpu.seg[cpu::ds];
    const u16 offset = low_word(m.cpu.r[cpu::edx]);
    begin(m);
    bool looked = false;
    while (!m.measured) {
        if (looked && must_pause(m)) {
            return served::paused;
        }
        looked = true;
        // A piece at a time, so that a long string is not looked at byte
        // by byte against the budget.
        const u32 piece = room(m) < 256 ? room(m) : 256;
        for (u32 i = 0; i < piece && !m.measured; ++i) {
            charge(m, 1);
            if (m.length == longest_dollar_text ||
                peek(m, segment, static_cast<u16>(offset + m.length)) == '$') {
                m.measured = true;
            } else {
                ++m.length;
            }
        }
    }
    u16 error = 0;
    int wrote = 0;
    if (write_handle(m, 1, segment, offset, m.length, wrote, error) == served::paused) {
        return served::paused;
    }
    set_low_byte(m.cpu.r[cpu::eax], '$');
    return served::done;
}

served device_information(machine& m) {
    if (low_byte(m.cpu.r[cpu::eax]) != 0x00) {
        answer(m, 1, true); // only "get" is known
        return served::done;
    }
    u16 info = 0;
    switch (device_of(m, low_word(m.cpu.r[cpu::ebx]))) {
    case device::console:
        info = 0x80D3; // a character device: the console's input and output
        break;
    case device::null:
        info = 0x8084;
        break;
    case device::file:
        info = 0x0002; // a file on drive C
        break;
    case device::closed:
        answer(m, invalid_handle, true);
        return served::done;
    }
    set_low_word(m.cpu.r[cpu::edx], info);
    answer(m, info, false);
    return served::done;
}

u32 vector_address(machine& m) {
    return u32{low_byte(m.cpu.r[cpu::eax])} * 4;
}

} // namespace

served dos_service(machine& m) {
    u32& ax = m.cpu.r[cpu::eax];
    const u8 function = high_byte(ax);
    switch (function) {
    // Functions 02h and 09h write to standard output and report nothing.
    case 0x02: {
        const u8 c = low_byte(m.cpu.r[cpu::edx]);
        u16 error = 0;
        write_bytes(m, 1, &c, 1, error);
        set_low_byte(ax, c == '\t' ? ' ' : c);
        return served::done;
    }
    case 0x09:
        return write_dollar_text(m);
    case 0x25: {
        const u32 at = vector_address(m);
        poke_word(m, 0, static_cast<u16>(at), low_word(m.cpu.r[cpu::edx]));
        poke_word(m, 0, static_cast<u16>(at + 2), m.cpu.seg[cpu::ds]);
        return served::done;
    }
    case 0x30:
        set_low_word(ax, 0x0005); // DOS 5.0
        set_low_word(m.cpu.r[cpu::ebx], 0xFF00);
        set_low_word(m.cpu.r[cpu::ecx], 0);
        return served::done;
    case 0x35: {
        const u32 at = vector_address(m);
        set_low_word(m.cpu.r[cpu::ebx],
                     static_cast<u16>(peek(m, 0, static_cast<u16>(at)) |
                                      peek(m, 0, static_cast<u16>(at + 1)) << 8));
        m.cpu.seg[cpu::es] = static_cast<u16>(peek(m, 0, static_cast<u16>(at + 2)) |
                                              peek(m, 0, static_cast<u16>(at + 3)) << 8);
        return served::done;
    }
    case 0x3F:
        return read_handle(m);
    case 0x40:
        return write_to_handle(m);
    case 0x44:
        return device_information(m);
    case 0x4C:
        m.errorlevel = low_byte(ax);
        m.state = status::ended;
        return served::over;
    default:
        return unsupported(m, u16{0x2100} | function);
    }
}

} // namespace machine::dos
