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
    u8 last_written; // by the console, which puts a CR before a lone LF
    // A service that the budget, a ring of the bell or a missing key paused
    // part way goes on from here when the caller's call is served again:
    // nothing of the program runs in between.
    bool resuming;
    bool measured; // function 09h: the string's length is known
    u32 length;    // function 09h: the bytes before its '$'
    u32 progress;  // the bytes or keys done
    // What the service now served may spend of the run's budget, and has.
    u32 allowance;
    u32 spent;
    u32 bells_before; // the bells when the service was called
    status state;
    // The budget spent since the load: an instruction is one, each round of
    // a repeated string instruction is one, and a DOS or BIOS service is one
    // and one more for each byte it reads, writes or scans, each key it
    // takes and each row of the screen it moves.
    u64 executed;
    // The instructions run since the load, as the processor counts them: a
    // round of a repeated string instruction is one, and a DOS or BIOS
    // service is one however much it does. The budget above is what bounds
    // a run; this is what a program's own cost is measured by.
    u64 instructions;
    u8 errorlevel;
    stop_reason stop;
    u16 stop_service; // the function number, for an unsupported service
    // Where the machine stopped, or where the program waits for a key: for
    // a service, the caller's return address.
    u16 stop_segment;
    u16 stop_offset;
};

// The largest .COM program DOS loads: from offset 100h to the segment's
// end. DOS puts the word of zero at FFFEh over its last two bytes.
inline constexpr u32 largest_program = 0xFF00;

// A machine of `kind` with the .COM `program` loaded at the PSP's offset
// 100h, the command tail `tail` (at most 126 bytes), the screen clear and
// no key typed. Returns false if the program is bigger than
// `largest_program`.
bool load(machine& m, cpu::model kind, const u8* program, u32 size, const u8* tail, u8 tail_size,
          const device handles[3], const host& files);

// Runs until about `budget` of `executed` is spent, a service's last byte
// or row at most past it, so that a budget bounds the host's time whatever
// the program does. A service the budget ends part way goes on where it
// stopped in the next run. A ring of the bell ends the run early, even
// within a string, the machine still running.
status run(machine& m, u32 budget);

} // namespace machine::dos
