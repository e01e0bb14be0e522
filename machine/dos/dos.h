// SPDX-License-Identifier: MIT
// DOS and the few BIOS services a small .COM program meets, around the
// processor: the program's PSP and command tail, the interrupt table, the
// console device, NUL, and files that the host lends as redirected handles.
// A machine runs in budgets of instructions, so that a caller stays in
// charge; it stops with a clear reason when a program goes wrong.
#pragma once

#include "machine/cpu/cpu.h"
#include "machine/screen/keys.h"
#include "machine/screen/screen.h"
#include "machine/types.h"

namespace machine::dos {

// What a standard handle is to DOS.
enum class device : u8 { closed, console, null, file };

// DOS's error codes for a failed transfer.
inline constexpr u16 invalid_handle = 6;
inline constexpr u16 access_denied = 5;
inline constexpr u16 write_fault = 0x1D;
inline constexpr u16 read_fault = 0x1E;

// The host's side of the handles that are files. Each returns the bytes
// done, or -1 with a DOS error code in `error`. A read hands over as much as
// it is asked for unless the file ends; a write that does less than it is
// asked, as on a full disk, is no error.
struct host {
    int (*read)(int handle, u8* bytes, int size, u16* error);
    int (*write)(int handle, const u8* bytes, int size, u16* error);
    // Every byte the console shows, for a host that mirrors it; may be null.
    void (*console_shows)(u8 byte);
};

enum class status : u8 {
    running,         // the budget ran out first
    waiting_for_key, // the program reads the console and no key is there
    ended,           // the program ended, with `errorlevel`
    stopped,         // the machine stopped it: `stop` and `stop_at` say why and where
};

enum class stop_reason : u8 {
    none,
    divide_error,
    invalid_opcode,
    general_protection, // a word or more past the end of a segment
    bound_range,
    no_coprocessor,
    halted,
    unsupported_service, // a DOS or BIOS function this machine does not have
};

// The text of a stop, such as "invalid opcode".
const char* describe(stop_reason reason);

inline constexpr u16 program_segment = 0x0100; // where the PSP goes
inline constexpr u16 rom_segment = 0xF000;     // the services' entry points

struct machine {
    cpu::state cpu;
    cpu::memory memory;
    screen::state screen;
    keys::queue keys;
    host files;
    device handles[3];
    // The console's state between calls: the last byte it wrote, and a
    // line being typed into a read that waits for its next key.
    u8 last_written;
    bool reading;
    u16 read_count;
    status state;
    u64 executed; // instructions run since the load, a service as one
    u8 errorlevel;
    stop_reason stop;
    u16 stop_service; // the function number, for an unsupported service
    u16 stop_segment;
    u16 stop_offset;
};

// A machine of `kind` with the .COM `program` loaded at the PSP's offset
// 100h, the command tail `tail` (at most 126 bytes), the screen clear and
// no key typed. Returns false if the program is too big for its segment.
bool load(machine& m, cpu::model kind, const u8* program, u32 size, const u8* tail, u8 tail_size,
          const device handles[3], const host& files);

// Runs at most `budget` instructions; a DOS service counts as one. A ring
// of the bell ends the run early, the machine still running.
status run(machine& m, u32 budget);

} // namespace machine::dos
