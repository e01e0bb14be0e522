// SPDX-License-Identifier: MIT
// A .COM program loaded as DOS loads it: the whole of memory given to it,
// its PSP in front of it, and the registers set for its first instruction.
#include "machine/dos/dos.h"

namespace machine::dos {
namespace {

constexpr u32 ram_end = 0xA0000;
constexpr u32 text_end = 0xC0000;
constexpr u32 rom_start = u32{rom_segment} << 4;
constexpr u8 iret = 0xCF;

void fill(cpu::memory& m, u32 from, u32 to, u8 byte) {
    for (u32 at = from; at < to; ++at) {
        m.bytes[at] = byte;
    }
}

void put_word(cpu::memory& m, u32 at, u16 word) {
    m.bytes[at] = static_cast<u8>(word);
    m.bytes[at + 1] = static_cast<u8>(word >> 8);
}

// Every vector leads into the ROM, F000:n for interrupt n, where the run
// loop answers it. Nothing of the machine lives in memory that a program
// can write: its own state is in `machine`.
void set_vectors(cpu::memory& m) {
    for (u32 vector = 0; vector < 256; ++vector) {
        put_word(m, vector * 4, static_cast<u16>(vector));
        put_word(m, vector * 4 + 2, rom_segment);
    }
}

// The PSP: INT 20h at its start, the top of memory, the DOS call at 50h,
// two blank FCBs and the command tail ended by a carriage return.
void set_psp(cpu::memory& m, const u8* tail, u8 tail_size) {
    const u32 psp = u32{program_segment} << 4;
    m.bytes[psp] = 0xCD;
    m.bytes[psp + 1] = 0x20;
    put_word(m, psp + 2, ram_end >> 4);
    for (u32 vector = 0x22; vector <= 0x24; ++vector) {
        put_word(m, psp + 0x0A + (vector - 0x22) * 4, static_cast<u16>(vector));
        put_word(m, psp + 0x0C + (vector - 0x22) * 4, rom_segment);
    }
    m.bytes[psp + 0x50] = 0xCD;
    m.bytes[psp + 0x51] = 0x21;
    m.bytes[psp + 0x52] = 0xCB;
    fill(m, psp + 0x5D, psp + 0x68, ' ');
    fill(m, psp + 0x6D, psp + 0x78, ' ');
    m.bytes[psp + 0x80] = tail_size;
    for (u8 i = 0; i < tail_size; ++i) {
        m.bytes[psp + 0x81 + i] = tail[i];
    }
    m.bytes[psp + 0x81 + tail_size] = '\r';
}

} // namespace

bool load(machine& m, cpu::model kind, const u8* program, u32 size, const u8* tail, u8 tail_size,
          const device handles[3], const host& files) {
    if (size > largest_program || tail_size > 126) {
        return false;
    }
    cpu::memory& memory = m.memory;
    fill(memory, 0, ram_end, 0);
    // No memory answers between the end of RAM and the ROM but the text
    // screen's: the bus reads all ones there.
    fill(memory, ram_end, screen::text_memory, 0xFF);
    fill(memory, screen::text_memory, text_end, 0);
    fill(memory, text_end, rom_start, 0xFF);
    fill(memory, rom_start, cpu::address_space, iret);
    memory.rom_start = rom_start;
    set_vectors(memory);
    set_psp(memory, tail, tail_size);
    const u32 start = (u32{program_segment} << 4) + 0x100;
    for (u32 i = 0; i < size; ++i) {
        memory.bytes[start + i] = program[i];
    }
    // A RET from the program's first level reaches the INT 20h at PSP:0;
    // DOS writes this word after the program, over the last two bytes of
    // one that fills its segment.
    put_word(memory, (u32{program_segment} << 4) + 0xFFFE, 0);

    cpu::reset(m.cpu, kind);
    for (u32& r : m.cpu.r) {
        r = 0;
    }
    m.cpu.r[cpu::ecx] = 0x00FF;
    m.cpu.r[cpu::edx] = program_segment;
    m.cpu.r[cpu::esi] = 0x0100;
    m.cpu.r[cpu::edi] = 0xFFFE;
    m.cpu.r[cpu::esp] = 0xFFFE;
    for (u16& segment : m.cpu.seg) {
        segment = program_segment;
    }
    m.cpu.ip = 0x0100;
    m.cpu.flags |= cpu::interrupt;

    m.screen.cells = memory.bytes + screen::text_memory;
    m.screen.bells = 0;
    screen::clear(m.screen);
    m.keys.head = 0;
    m.keys.tail = 0;
    m.files = files;
    for (int i = 0; i < 3; ++i) {
        m.handles[i] = handles[i];
    }
    m.last_written = 0;
    m.resuming = false;
    m.measured = false;
    m.length = 0;
    m.progress = 0;
    m.allowance = 0;
    m.spent = 0;
    m.bells_before = 0;
    m.state = status::running;
    m.executed = 0;
    m.instructions = 0;
    m.errorlevel = 0;
    m.stop = stop_reason::none;
    m.stop_service = 0;
    m.stop_segment = 0;
    m.stop_offset = 0;
    return true;
}

} // namespace machine::dos
