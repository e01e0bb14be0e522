// SPDX-License-Identifier: MIT
// The machine as a wasm32 module for the web page: load a program, run it
// in budgets of instructions so that the page stays responsive, put keys,
// and read back the text screen, the cursor, the bells and the state. The
// page copies the program into `program_buffer` before `load`.
#include "machine/dos/dos.h"

namespace {

using namespace machine;

dos::machine the_machine;
u8 program[0x10000];

int read_nothing(int /*handle*/, u8* /*bytes*/, int /*size*/, u16* error) {
    *error = dos::invalid_handle;
    return -1;
}
int write_nothing(int /*handle*/, const u8* /*bytes*/, int /*size*/, u16* error) {
    *error = dos::invalid_handle;
    return -1;
}

} // namespace

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

EXPORT(program_buffer) u8* program_buffer() {
    return program;
}

// `model`: 0 the 8086, 1 the 80186, 2 the 286, 3 the 386. Returns 1 when
// the program is loaded, 0 when it is too big.
EXPORT(load) int load(int model, int size) {
    if (model < 0 || model > 3 || size < 0) {
        return 0;
    }
    const dos::device console[3] = {dos::device::console, dos::device::console,
                                    dos::device::console};
    const dos::host no_files{read_nothing, write_nothing, nullptr};
    return dos::load(the_machine, static_cast<cpu::model>(model), program, static_cast<u32>(size),
                     nullptr, 0, console, no_files)
               ? 1
               : 0;
}

// Runs until about `budget` is spent: an instruction is one, and a
// service one more for each byte or key it handles. Returns the state: 0
// still running, 1 waiting for a key, 2 ended (see `errorlevel`), 3
// stopped (see `stop_reason` and `stop_address`).
EXPORT(run) int run(int budget) {
    return static_cast<int>(dos::run(the_machine, budget > 0 ? static_cast<u32>(budget) : 0));
}

// A key as the BIOS gives it (scan code << 8 | character), or a character
// alone (below 100h) with the scan code of its key. Returns 0 when the
// queue is full, or when `key` is no key (negative or above FFFFh).
EXPORT(put_key) int put_key(int key) {
    if (key < 0 || key > 0xFFFF) {
        return 0;
    }
    const u16 code =
        key < 0x100 ? keys::from_character(static_cast<u8>(key)) : static_cast<u16>(key);
    return keys::put(the_machine.keys, code) ? 1 : 0;
}

// 80 × 25 cells of two bytes: the character (code page 437), the attribute.
EXPORT(screen) const u8* screen() {
    return the_machine.memory.bytes + screen::text_memory;
}

EXPORT(cursor) int cursor() {
    return the_machine.screen.row << 8 | the_machine.screen.column;
}

EXPORT(bells) int bells() {
    return static_cast<int>(the_machine.screen.bells);
}

EXPORT(errorlevel) int errorlevel() {
    return the_machine.errorlevel;
}

// 1 divide error, 2 invalid opcode, 3 general protection fault, 4 BOUND
// range exceeded, 5 no coprocessor, 6 halted, 7 unsupported service.
EXPORT(stop_reason) int stop_reason() {
    return static_cast<int>(the_machine.stop);
}

// segment << 16 | offset: where it stopped, or the caller that waits for a
// key.
EXPORT(stop_address) int stop_address() {
    return static_cast<int>(u32{the_machine.stop_segment} << 16 | the_machine.stop_offset);
}

// The budget spent since the load.
EXPORT(executed) double executed() {
    return static_cast<double>(the_machine.executed);
}
