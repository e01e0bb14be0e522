// SPDX-License-Identifier: MIT
// DOS's console device on the machine, through small programs: a read
// takes keys until Enter, echoing and editing as DOSBox's console does, and
// waits when no key is there; a write draws through the teletype, with a
// carriage return before a line feed that had none.
#include "machine/dos/dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace machine;

dos::machine the_machine;
std::string written; // what the program wrote to handle 1, a file here
std::string shown;   // what the console showed to the host
std::string to_read; // what handle 0 gives as a file
std::size_t read_at = 0;

int no_read(int, u8*, int, u16* error) {
    *error = dos::invalid_handle;
    return -1;
}
int read_some(int, u8* bytes, int size, u16*) {
    int got = 0;
    for (; got < size && read_at < to_read.size(); ++got) {
        bytes[got] = static_cast<u8>(to_read[read_at++]);
    }
    return got;
}
void show_to_host(u8 byte) {
    shown += static_cast<char>(byte);
}
int keep(int, const u8* bytes, int size, u16*) {
    written.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    return size;
}

std::string word(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Reads up to `size` bytes from handle 0 to DS:0200 and writes what it got
// to handle 1.
std::string read_then_write(unsigned size) {
    return "\xB4\x3F" // mov ah, 3Fh
           "\x31\xDB" // xor bx, bx
           "\xB9" +
           word(size) +           // mov cx, size
           "\xBA" + word(0x200) + // mov dx, 0200h
           "\xCD\x21"             // int 21h
           "\x89\xC1"             // mov cx, ax
           "\xB4\x40"             // mov ah, 40h
           "\xBB" +
           word(1) +  // mov bx, 1
           "\xCD\x21" // int 21h
           "\xB8" +
           word(0x4C00) + // mov ax, 4C00h
           "\xCD\x21";    // int 21h
}

// Writes `text` to handle `handle`; `after` bytes of program come first.
std::string write_text(unsigned handle, const std::string& text, unsigned after = 0) {
    const unsigned data = 0x100 + after + 18;
    return "\xB4\x40"
           "\xBB" +
           word(handle) + "\xB9" + word(static_cast<unsigned>(text.size())) + "\xBA" + word(data) +
           "\xCD\x21\xB8" + word(0x4C00) + "\xCD\x21" + text;
}

void load(const std::string& program, dos::device out = dos::device::file) {
    written.clear();
    const dos::device handles[3] = {dos::device::console, out, dos::device::console};
    ASSERT_TRUE(dos::load(
        the_machine, cpu::model::i386, reinterpret_cast<const u8*>(program.data()),
        static_cast<u32>(program.size()), nullptr, 0, handles, dos::host{no_read, keep, nullptr}));
}

void type(const std::string& keys) {
    for (char c : keys) {
        ASSERT_TRUE(keys::put(the_machine.keys, keys::from_character(static_cast<u8>(c))));
    }
}

dos::status run() {
    return dos::run(the_machine, 100000);
}

std::string screen_row(int row) {
    std::string text;
    for (int c = 0; c < 80; ++c) {
        text += static_cast<char>(the_machine.screen.cells[(row * 80 + c) * 2]);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct read_case {
    const char* name;
    unsigned size;
    std::string keys;
    std::string stored;
    std::string echoed; // row 0 of the screen
    int row, column;    // the cursor after the read
};

const std::vector<read_case> read_cases = {
    {"enter_ends_the_line_as_cr_lf", 512, "40\r", "40\r\n", "40", 1, 0},
    {"backspace_takes_back_a_character", 512, "ab\b c\r", "a c\r\n", "a c", 1, 0},
    {"backspace_with_nothing_typed_is_ignored", 512, "\b\bx\r", "x\r\n", "x", 1, 0},
    {"ctrl_z_and_ctrl_c_are_stored_and_echoed", 512, "\x1A\x03\r", "\x1A\x03\r\n", "\x1A\x03", 1,
     0},
    {"a_full_buffer_ends_the_read", 3, "abcdef\r", "abc", "abc", 0, 3},
    {"no_room_for_the_line_feed", 3, "ab\r", "ab\r", "ab", 1, 0},
    {"a_read_of_one_takes_a_backspace", 1, "\b", "\b", "", 0, 0},
};

class console_read : public testing::TestWithParam<read_case> {};

TEST_P(console_read, stores_and_echoes_the_keys) {
    const read_case& c = GetParam();
    load(read_then_write(c.size));
    type(c.keys);
    ASSERT_EQ(run(), dos::status::ended);
    EXPECT_EQ(the_machine.errorlevel, 0);
    EXPECT_EQ(written, c.stored);
    EXPECT_EQ(screen_row(0), c.echoed);
    EXPECT_EQ(the_machine.screen.row, c.row);
    EXPECT_EQ(the_machine.screen.column, c.column);
}

INSTANTIATE_TEST_SUITE_P(cases, console_read, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<read_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(console_read, waits_for_keys_and_goes_on_where_it_was) {
    load(read_then_write(512));
    EXPECT_EQ(run(), dos::status::waiting_for_key);
    type("1");
    EXPECT_EQ(run(), dos::status::waiting_for_key);
    EXPECT_EQ(screen_row(0), "1");
    type("2\r");
    EXPECT_EQ(run(), dos::status::ended);
    EXPECT_EQ(written, "12\r\n");
}

TEST(console_read, leaves_the_keys_after_the_line_for_the_next_read) {
    load(read_then_write(512));
    type("1\r2\r");
    ASSERT_EQ(run(), dos::status::ended);
    EXPECT_EQ(written, "1\r\n");
    EXPECT_FALSE(keys::empty(the_machine.keys));
}

TEST(console_write, puts_a_carriage_return_before_a_lone_line_feed) {
    load(write_text(1, "A\nB\n\rC\r\nD"), dos::device::console);
    ASSERT_EQ(run(), dos::status::ended);
    EXPECT_EQ(screen_row(0), "A");
    EXPECT_EQ(screen_row(1), "B");
    EXPECT_EQ(screen_row(2), "C");
    EXPECT_EQ(screen_row(3), "D");
}

TEST(handles, a_closed_or_unknown_handle_is_an_invalid_handle) {
    // Writes to handle 7, then ends with AL, the error code, as its ERRORLEVEL.
    load("\xB4\x40" // mov ah, 40h
         "\xBB" +
         word(7) +              // mov bx, 7
         "\xB9" + word(1) +     // mov cx, 1
         "\xBA" + word(0x100) + // mov dx, 0100h
         "\xCD\x21"             // int 21h
         "\xB4\x4C"             // mov ah, 4Ch
         "\xCD\x21");           // int 21h
    ASSERT_EQ(run(), dos::status::ended);
    EXPECT_EQ(the_machine.errorlevel, dos::invalid_handle);
    EXPECT_EQ(written, "");
}

// A service that the budget pauses goes on where it stopped: whatever the
// budget, the program writes the same bytes, shows the same screen and is
// answered the same (its ERRORLEVEL is AL after the call), and no run does
// more of the work than its budget allows.
std::string call_then_end(unsigned function, unsigned handle, unsigned count) {
    const unsigned data = 0x100 + 17;
    return "\xB4" + std::string(1, static_cast<char>(function)) + // mov ah, function
           "\xBB" + word(handle) +                                // mov bx, handle
           "\xB9" + word(count) +                                 // mov cx, count
           "\xBA" + word(data) +                                  // mov dx, data
           "\xCD\x21"                                             // int 21h
           "\xB4\x4C"                                             // mov ah, 4Ch
           "\xCD\x21";                                            // int 21h
}

std::string long_text() {
    std::string text;
    for (int line = 0; text.size() < 3000; ++line) {
        text += "line " + std::to_string(line) + "\tof the text\r\n";
    }
    return text;
}

// 400 keys and Enter, with TABs and Backspaces, and room on the screen to
// scroll.
std::string typed_line() {
    std::string keys;
    while (keys.size() < 400) {
        keys += "abc\tdef\b";
    }
    return keys + "\r";
}

struct paused_case {
    const char* name;
    std::string program;
    dos::device in, out;
    std::string keys;
};

const std::vector<paused_case> paused_cases = {
    {"dollar_text_to_a_file", call_then_end(0x09, 0, 0) + long_text() + "$", dos::device::file,
     dos::device::file, ""},
    {"dollar_text_to_the_console", call_then_end(0x09, 0, 0) + long_text() + "$", dos::device::file,
     dos::device::console, ""},
    {"write_to_a_file", call_then_end(0x40, 1, 3000) + long_text(), dos::device::file,
     dos::device::file, ""},
    {"write_to_the_console", call_then_end(0x40, 1, 3000) + long_text(), dos::device::file,
     dos::device::console, ""},
    {"read_from_a_file", read_then_write(2500), dos::device::file, dos::device::file, ""},
    {"read_from_the_console", read_then_write(2500), dos::device::console, dos::device::file,
     typed_line()},
};

struct outcome {
    std::string written, shown, screen;
    u8 errorlevel;
    int runs;
};

outcome run_in_budgets(const paused_case& c, u32 budget) {
    written.clear();
    shown.clear();
    to_read = long_text();
    read_at = 0;
    const dos::device handles[3] = {c.in, c.out, dos::device::console};
    EXPECT_TRUE(dos::load(the_machine, cpu::model::i386,
                          reinterpret_cast<const u8*>(c.program.data()),
                          static_cast<u32>(c.program.size()), nullptr, 0, handles,
                          dos::host{read_some, keep, show_to_host}));
    type(c.keys);
    outcome o{};
    while (o.runs < 20000) {
        ++o.runs;
        const std::size_t work_before = written.size() + shown.size() + read_at;
        const u64 spent_before = the_machine.executed;
        const dos::status state = dos::run(the_machine, budget);
        // A byte at most past the budget, which the console may show as
        // eight (a TAB's blanks).
        EXPECT_LE(written.size() + shown.size() + read_at - work_before, budget + 8)
            << "run " << o.runs;
        EXPECT_LE(the_machine.executed - spent_before, budget + screen::scroll_work + 1);
        if (state != dos::status::running) {
            EXPECT_EQ(state, dos::status::ended);
            break;
        }
    }
    o.written = written;
    o.shown = shown;
    o.screen.assign(reinterpret_cast<const char*>(the_machine.screen.cells), 4000);
    o.errorlevel = the_machine.errorlevel;
    return o;
}

class paused_service : public testing::TestWithParam<paused_case> {};

TEST_P(paused_service, goes_on_where_it_stopped_whatever_the_budget) {
    const outcome whole = run_in_budgets(GetParam(), 1000000);
    EXPECT_EQ(whole.runs, 1);
    EXPECT_GE(whole.written.size() + whole.shown.size(), 400u);
    for (const u32 budget : {1u, 2u, 7u, 100u, 999u}) {
        const outcome in_budgets = run_in_budgets(GetParam(), budget);
        EXPECT_GT(in_budgets.runs, 1) << budget;
        EXPECT_EQ(in_budgets.written, whole.written) << budget;
        EXPECT_EQ(in_budgets.shown, whole.shown) << budget;
        EXPECT_EQ(in_budgets.screen, whole.screen) << budget;
        EXPECT_EQ(in_budgets.errorlevel, whole.errorlevel) << budget;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, paused_service, testing::ValuesIn(paused_cases),
                         [](const testing::TestParamInfo<paused_case>& info) {
                             return std::string(info.param.name);
                         });

// The instruction count is the program's own: a service is one however
// many bytes it writes, and one still when the budget paused it part way,
// while the budget is charged for each byte.
TEST(instruction_count, counts_a_service_once_whatever_its_bytes_and_pauses) {
    struct counts {
        u64 instructions;
        u64 executed;
    };
    const auto count = [](const std::string& text, u32 budget) {
        load(write_text(1, text));
        while (dos::run(the_machine, budget) == dos::status::running) {
        }
        EXPECT_EQ(written, text);
        return counts{the_machine.instructions, the_machine.executed};
    };
    const counts one = count("a", 1000000);
    const counts many = count(std::string(400, 'a'), 1000000);
    const counts paused = count(std::string(400, 'a'), 7);
    EXPECT_EQ(many.instructions, one.instructions);
    EXPECT_EQ(paused.instructions, one.instructions);
    EXPECT_EQ(many.executed - one.executed, 399u);
}

// A ring of the bell in a string ends the run there, so that a face sounds
// it with the screen as it stood; the rest comes in the next run.
TEST(console_write, a_bell_in_a_string_ends_the_run_at_the_bell) {
    load(write_text(1, "ab\acd"), dos::device::console);
    EXPECT_EQ(dos::run(the_machine, 100000), dos::status::running);
    EXPECT_EQ(the_machine.screen.bells, 1u);
    EXPECT_EQ(screen_row(0), "ab");
    EXPECT_EQ(dos::run(the_machine, 100000), dos::status::ended);
    EXPECT_EQ(screen_row(0), "abcd");
}

// The host's console is told what the screen shows: a TAB as the blanks
// the teletype draws, and a byte by the BIOS teletype too.
TEST(console_write, shows_the_host_a_tab_as_its_blanks_and_the_bios_teletype_s_bytes) {
    const std::string program = "\xB8" + word(0x0E21) + // mov ax, 0E21h
                                "\xCD\x10" +            // int 10h: a '!' by the BIOS
                                write_text(1, "abc\td", 5);
    shown.clear();
    const dos::device handles[3] = {dos::device::console, dos::device::console,
                                    dos::device::console};
    ASSERT_TRUE(dos::load(the_machine, cpu::model::i386,
                          reinterpret_cast<const u8*>(program.data()),
                          static_cast<u32>(program.size()), nullptr, 0, handles,
                          dos::host{no_read, keep, show_to_host}));
    ASSERT_EQ(run(), dos::status::ended);
    EXPECT_EQ(shown, "!abc    d");
    EXPECT_EQ(screen_row(0), "!abc    d");
}

// A service that moves or blanks the whole screen charges the budget a row
// of work for each row: the loops (counted in SI) that a budget of 100,000
// makes, each a call and three instructions.
struct screen_work_case {
    const char* name;
    std::string call; // sets AX (and DL) and calls the service
    unsigned most_calls;
};

const std::vector<screen_work_case> screen_work_cases = {
    // Every line feed at the bottom row scrolls.
    {"teletype_line_feeds", "\xB8\x0A\x0E\xCD\x10", 100000 / (4 + 1 + screen::scroll_work) + 25},
    {"console_line_feeds", "\xB4\x02\xB2\x0A\xCD\x21", 100000 / (5 + 2 + screen::scroll_work) + 25},
    {"mode_sets", std::string("\xB8\x03\x00\xCD\x10", 5), 100000 / (4 + screen::scroll_work)},
};

class screen_work : public testing::TestWithParam<screen_work_case> {};

TEST_P(screen_work, counts_a_row_for_each_row_moved_or_blanked) {
    const std::string& call = GetParam().call;
    // l: call; inc si; jmp l
    const std::string program =
        call + "\x46\xEB" + std::string(1, static_cast<char>(-static_cast<int>(call.size()) - 3));
    load(program, dos::device::console);
    the_machine.cpu.r[cpu::esi] = 0;
    ASSERT_EQ(dos::run(the_machine, 100000), dos::status::running);
    const u32 calls = the_machine.cpu.r[cpu::esi] & 0xFFFF;
    EXPECT_LE(calls, GetParam().most_calls);
    EXPECT_GE(calls, GetParam().most_calls / 2);
}

INSTANTIATE_TEST_SUITE_P(cases, screen_work, testing::ValuesIn(screen_work_cases),
                         [](const testing::TestParamInfo<screen_work_case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
