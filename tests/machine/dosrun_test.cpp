// SPDX-License-Identifier: MIT
// build/dosrun, the machine's native face, as a process: BOAM.COM in every
// case of the DOS suite and in the seed inputs of the fuzz target, each
// writing what build/boam writes, on every model from the 8086 with standard
// input a file and a pipe; its failed writes as DOS reports them; BOAM.COM at
// a terminal; and programs that go wrong, each stopped with its reason and address.
#include "../dos_cases.h"
#include "../expected.h"
#include "../process.h"
#include "../redirect_cases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string boam_com = BOAM_COM_PATH;
const std::string write_error = "boam: write error on standard output\r\n";

process::outcome on_machine(const std::string& input, process::output_kind out,
                            process::input_kind in = process::input_kind::file,
                            const std::vector<std::string>& options = {},
                            const std::string& program = boam_com) {
    std::vector<std::string> command{DOSRUN_PATH};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(program);
    return process::run(command, input, in, out);
}

process::outcome on_host(const std::string& input) {
    return process::run({BOAM_PATH}, input, process::input_kind::file, process::output_kind::file);
}

testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
    if (got == want) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << got.size() << " bytes against " << want.size() << ", first difference at byte "
           << std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
}

// Each DOS case on each model the machine has, standard input a file and
// a pipe: BOAM.COM is one program for every x86 from the 8086.
const std::vector<const char*> models = {"8086", "80186", "286", "386"};

// The model each run is on: CPUIS.COM tells it by what the model does,
// 0 to 3 in the order above.
class model_probe : public testing::TestWithParam<std::size_t> {};

TEST_P(model_probe, is_the_processor_a_program_finds) {
    const process::outcome r =
        on_machine("", process::output_kind::file, process::input_kind::null_device,
                   {"--cpu", models[GetParam()]}, CPUIS_COM_PATH);
    EXPECT_EQ(r.out, std::to_string(GetParam()));
    EXPECT_EQ(r.exit_status, static_cast<int>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(models, model_probe, testing::Range<std::size_t>(0, models.size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string("on_") + models[info.param];
                         });

struct input_case {
    const char* name;
    process::input_kind in;
};

const std::vector<input_case> input_cases = {{"file", process::input_kind::file},
                                             {"pipe", process::input_kind::pipe}};

using model_input_case = std::tuple<const char*, input_case, dos_cases::dos_case>;

class dos_case : public testing::TestWithParam<model_input_case> {};

TEST_P(dos_case, writes_what_the_host_program_writes_with_errorlevel_0) {
    const auto& [model, in, c] = GetParam();
    const process::outcome r = on_machine(
        c.input, c.to_null_device ? process::output_kind::null_device : process::output_kind::file,
        in.in, {"--cpu", model});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (!c.to_null_device) {
        EXPECT_TRUE(same_bytes(r.out, on_host(c.input).out));
    }
}

std::string model_input_case_name(const testing::TestParamInfo<model_input_case>& info) {
    const auto& [model, in, c] = info.param;
    return std::string("on_") + model + "_from_a_" + in.name + "_" + c.name;
}

INSTANTIATE_TEST_SUITE_P(cases, dos_case,
                         testing::Combine(testing::ValuesIn(models), testing::ValuesIn(input_cases),
                                          testing::ValuesIn(dos_cases::cases)),
                         model_input_case_name);

// The seed inputs of the number reader's fuzz target, after their two bytes
// of settings, as a file on standard input.
TEST(fuzz_seeds, each_writes_what_the_host_program_writes) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_PATH)) {
        const std::string bytes = process::read_file(entry.path().string());
        const std::string input = bytes.size() > 2 ? bytes.substr(2) : "";
        const process::outcome r = on_machine(input, process::output_kind::file);
        EXPECT_EQ(r.exit_status, 0) << entry.path();
        EXPECT_TRUE(same_bytes(r.out, on_host(input).out)) << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 5);
}

// A host write that fails reaches BOAM.COM as DOS reports it: a full disk
// as a short count, an error as carry set. The bell and the slogan lines go
// out through DOS's own services, which report nothing; the text that
// waited in the buffer for the exit is what fails.
TEST(failed_writes, a_full_disk_is_reported_on_handle_2_with_errorlevel_1) {
    const process::outcome r = on_machine("5\r\n3\r\n", process::output_kind::full_device);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, write_error);
}

TEST(failed_writes, a_closed_handle_is_reported_on_handle_2_with_errorlevel_1) {
    const process::outcome r = on_machine("5\r\n3\r\n", process::output_kind::closed);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, write_error);
}

// What DOS tells a program of a write of one byte to handle 1: the count
// written as its ERRORLEVEL, or the error code with 80h when carry is set.
const std::string write_one_byte("\xB4\x40"     // mov ah, 40h
                                 "\xBB\x01\x00" // mov bx, 1
                                 "\xB9\x01\x00" // mov cx, 1
                                 "\xBA\x00\x01" // mov dx, 0100h
                                 "\xCD\x21"     // int 21h
                                 "\x73\x02"     // jnc report
                                 "\x0C\x80"     // or al, 80h
                                 "\xB4\x4C"     // report: mov ah, 4Ch
                                 "\xCD\x21",    // int 21h
                                 21);

struct write_case {
    const char* name;
    process::output_kind out;
    int errorlevel;
};

const std::vector<write_case> write_cases = {
    {"to_a_file_all_of_it", process::output_kind::file, 1},
    {"to_a_full_disk_a_short_count", process::output_kind::full_device, 0},
    {"to_a_closed_handle_invalid_handle", process::output_kind::closed, 0x80 | 6},
    {"to_nul_all_of_it", process::output_kind::null_device, 1},
};

class write_outcome : public testing::TestWithParam<write_case> {};

TEST_P(write_outcome, reaches_the_program_as_dos_reports_it) {
    const std::string program = process::temp_file(write_one_byte);
    const process::outcome r =
        on_machine("", GetParam().out, process::input_kind::null_device, {}, program);
    std::filesystem::remove(program);
    EXPECT_EQ(r.exit_status, GetParam().errorlevel);
    if (GetParam().out == process::output_kind::file) {
        EXPECT_EQ(r.out, "\xB4");
    }
}

INSTANTIATE_TEST_SUITE_P(cases, write_outcome, testing::ValuesIn(write_cases),
                         [](const testing::TestParamInfo<write_case>& info) {
                             return std::string(info.param.name);
                         });

class file_size_limit : public testing::TestWithParam<process::limit_case> {};

TEST_P(file_size_limit, keeps_what_fits_and_reports_the_rest) {
    const process::limit_case& c = GetParam();
    const process::outcome r = process::run_size_limited({DOSRUN_PATH, boam_com}, c);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, write_error);
    EXPECT_TRUE(same_bytes(r.out, process::kept_bytes(c)));
}

INSTANTIATE_TEST_SUITE_P(cases, file_size_limit, testing::ValuesIn(process::limit_cases),
                         [](const testing::TestParamInfo<process::limit_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(at_a_terminal, the_dialogue_echoes_the_answers_and_spells_the_slogan_in_utf8) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    process::terminal t = process::open_terminal({DOSRUN_PATH, boam_com}, true, true);
    ASSERT_TRUE(process::wait_for(t, "Enter a number to be added to 2:\r\n     "));
    process::type(t, "40\r");
    ASSERT_TRUE(process::wait_for(t, "Enter the number of times to display a message:\r\n     "));
    process::type(t, "3\r");
    EXPECT_EQ(process::finish(t), 0);
    const std::string slogan = expected::in_utf8("     B\x99\x8EM DUV!");
    EXPECT_NE(t.screen.find("     40\r\n\r\n\r\n     Enter the number"), std::string::npos)
        << t.screen;
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = t.screen.find(slogan + "\r\n\r", at)) != std::string::npos;
         at += slogan.size()) {
        ++lines;
    }
    EXPECT_EQ(lines, 3u) << t.screen;
    EXPECT_NE(t.screen.find("\a"), std::string::npos);
    EXPECT_NE(t.screen.find("The sum of your number and 2 is 42!"), std::string::npos);
}

// Small programs that go wrong, as bytes; each stops with a message that
// names the reason and the address, and the status 125.
struct bad_program {
    const char* name;
    std::string bytes;
    std::string message;
};

const std::vector<bad_program> bad_programs = {
    {"invalid_opcode", "\xFF\xFF", "invalid opcode at 0100:0100"},
    {"jump_into_nothing", std::string("\xEA\x00\x00\x00\xA0", 5), "invalid opcode at A000:0000"},
    {"divide_by_zero", "\x31\xC9\xF7\xF1", "divide error at 0100:0102"},
    {"word_at_offset_FFFF", "\xA1\xFF\xFF", "general protection fault at 0100:0100"},
    {"halt", "\xFA\xF4", "halted at 0100:0102"},
    {"unsupported_service", "\xB4\x4B\xCD\x21",
     "unsupported service INT 21h function 4Bh at 0100:0104"},
    {"never_ends", "\xEB\xFE", "still running after 1000000 instructions at 0100:0100"},
    // INT 16h with no console to give a key: named where the program waits.
    {"waits_for_a_key", "\x31\xC0\xCD\x16",
     "waiting for a key that no console can give at 0100:0104"},
    // The interrupt table zeroed, then INT 21h: into the zeroed table.
    {"writes_over_the_interrupt_table",
     std::string("\x31\xC0\x8E\xC0\x31\xFF\xB9\x00\x02\xF3\xAB\xB4\x4C\xCD\x21", 15),
     "still running after 1000000 instructions at "},
};

class goes_wrong : public testing::TestWithParam<bad_program> {};

TEST_P(goes_wrong, is_stopped_with_its_reason_and_address) {
    const bad_program& p = GetParam();
    const std::string program = process::temp_file(p.bytes);
    const process::outcome r =
        on_machine("", process::output_kind::file, process::input_kind::null_device,
                   {"--limit", "1000000"}, program);
    std::filesystem::remove(program);
    EXPECT_EQ(r.exit_status, 125);
    EXPECT_EQ(r.err.rfind("dosrun: " + p.message, 0), 0u) << r.err;
    EXPECT_EQ(r.err.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(programs, goes_wrong, testing::ValuesIn(bad_programs),
                         [](const testing::TestParamInfo<bad_program>& info) {
                             return std::string(info.param.name);
                         });

// Programs that make one instruction or one call do a great deal of work,
// run to the limit: the budget counts each round of a REP and each byte a
// service handles, so the work done, seen in what reaches standard output,
// stays within the limit. A file size limit keeps a fault's output small.
struct hostile_program {
    const char* name;
    std::string bytes;
    unsigned long long limit;
    std::size_t least_output, most_output;
};

const std::vector<hostile_program> hostile_programs = {
    // mov ax, 2000h; mov es, ax; l: mov cx, 0FFFFh; xor di, di; rep stosw; jmp l
    {"rep_stosw", std::string("\xB8\x00\x20\x8E\xC0\xB9\xFF\xFF\x31\xFF\xF3\xAB\xEB\xF7", 14),
     100000, 0, 0},
    // The same with a count of 1000h and a dot after each: a dot for each
    // 4,102 of the budget.
    {"rep_stosw_then_a_dot",
     std::string("\xB8\x00\x20\x8E\xC0\xB9\x00\x10\x31\xFF\xF3\xAB\xB4\x02\xB2\x2E\xCD\x21\xEB\xF1",
                 20),
     20000, 4, 5},
    // mov ax, 2000h; mov ds, ax; mov ah, 09h; xor dx, dx; l: int 21h; jmp l
    // on 64 KB of zeros: no '$', so 65,536 bytes looked at, then written.
    {"dollar_text_with_no_dollar",
     std::string("\xB8\x00\x20\x8E\xD8\xB4\x09\x31\xD2\xCD\x21\xEB\xFC", 13), 100000,
     100000 - 65536 - 16, 100000 - 65536},
    // l: mov ah, 40h; mov bx, 1; mov cx, 0FFFFh; xor dx, dx; int 21h; jmp l
    {"write_of_65535_bytes",
     std::string("\xB4\x40\xBB\x01\x00\xB9\xFF\xFF\x31\xD2\xCD\x21\xEB\xF2", 14), 100000,
     100000 - 16, 100000},
};

class hostile : public testing::TestWithParam<hostile_program> {};

TEST_P(hostile, stops_at_the_limit_its_work_bounded_by_it) {
    const hostile_program& p = GetParam();
    const std::string program = process::temp_file(p.bytes);
    process::options how;
    how.file_size_limit = 1 << 20;
    const process::outcome r =
        process::run({DOSRUN_PATH, "--limit", std::to_string(p.limit), program}, "",
                     process::input_kind::null_device, process::output_kind::file, how);
    std::filesystem::remove(program);
    EXPECT_EQ(r.exit_status, 125) << r.err;
    const std::string said = "dosrun: still running after ";
    ASSERT_EQ(r.err.rfind(said, 0), 0u) << r.err;
    const unsigned long long ran = std::stoull(r.err.substr(said.size()));
    EXPECT_GE(ran, p.limit);
    EXPECT_LE(ran, p.limit + 2) << "a service's last byte at most past the limit";
    EXPECT_GE(r.out.size(), p.least_output);
    EXPECT_LE(r.out.size(), p.most_output);
}

INSTANTIATE_TEST_SUITE_P(programs, hostile, testing::ValuesIn(hostile_programs),
                         [](const testing::TestParamInfo<hostile_program>& info) {
                             return std::string(info.param.name);
                         });

// What dosrun refuses to load: each a clear message and the status 2, read
// no further than the largest .COM.
struct unloadable {
    const char* name;
    std::string path; // empty: a file of FF01h bytes
    std::string message;
};

const std::vector<unloadable> unloadables = {
    {"a_directory", "/", "dosrun: / is a directory, not a .COM program\n"},
    {"a_device_that_never_ends", "/dev/zero",
     "dosrun: /dev/zero is too big for a .COM program (the largest is 65280 bytes)\n"},
    {"a_file_one_byte_too_big", "",
     " is too big for a .COM program (the largest is 65280 bytes)\n"},
    {"no_such_file", "/nonexistent/A.COM",
     "dosrun: cannot read /nonexistent/A.COM: No such file or directory\n"},
};

class refuses : public testing::TestWithParam<unloadable> {};

TEST_P(refuses, with_a_message_and_status_2) {
    const unloadable& u = GetParam();
    const std::string path =
        u.path.empty() ? process::temp_file(std::string(0xFF01, '\x90')) : u.path;
    const process::outcome r = process::run(
        {DOSRUN_PATH, path}, "", process::input_kind::null_device, process::output_kind::file);
    if (u.path.empty()) {
        std::filesystem::remove(path);
    }
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(r.err.ends_with(u.message)) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(files, refuses, testing::ValuesIn(unloadables),
                         [](const testing::TestParamInfo<unloadable>& info) {
                             return std::string(info.param.name);
                         });

// A program of FF00h bytes, the largest DOS loads, runs: it jumps to its
// last bytes, which end it with ERRORLEVEL 7; DOS's word of zero at FFFEh
// lies over its last two.
TEST(largest_program, of_65280_bytes_runs_to_its_end) {
    std::string bytes(0xFF00, '\x90');
    bytes.replace(0, 3, "\xE9\xF5\xFE");                      // jmp near FFF8h
    bytes.replace(0xFFF8 - 0x100, 5, "\xB8\x07\x4C\xCD\x21"); // mov ax, 4C07h; int 21h
    const std::string program = process::temp_file(bytes);
    const process::outcome r =
        on_machine("", process::output_kind::file, process::input_kind::null_device, {}, program);
    std::filesystem::remove(program);
    EXPECT_EQ(r.exit_status, 7) << r.err;
    EXPECT_EQ(r.err, "");
}

// --limit takes a count of instructions that is more than zero and fits in
// 64 bits, and nothing else.
struct limit_case {
    const char* name;
    const char* limit;
    int status;
};

const std::vector<limit_case> limit_cases = {
    {"the_largest", "18446744073709551615", 0},
    {"one", "1", 125},
    {"minus_one", "-1", 2},
    {"zero", "0", 2},
    {"past_64_bits", "18446744073709551616", 2},
    {"far_past_64_bits", "99999999999999999999999", 2},
    {"a_sign", "+5", 2},
    {"not_a_number", "many", 2},
    {"empty", "", 2},
};

class limit_option : public testing::TestWithParam<limit_case> {};

TEST_P(limit_option, takes_only_a_positive_count_that_fits) {
    const std::string program =
        process::temp_file(std::string("\xB8\x00\x4C\xCD\x21", 5)); // mov ax, 4C00h; int 21h
    const process::outcome r =
        on_machine("", process::output_kind::file, process::input_kind::null_device,
                   {"--limit", GetParam().limit}, program);
    std::filesystem::remove(program);
    EXPECT_EQ(r.exit_status, GetParam().status) << r.err;
    if (GetParam().status == 2) {
        EXPECT_EQ(r.err.rfind("usage: dosrun", 0), 0u) << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(cases, limit_option, testing::ValuesIn(limit_cases),
                         [](const testing::TestParamInfo<limit_case>& info) {
                             return std::string(info.param.name);
                         });

// What the console shows, written with function 09h then through the BIOS
// teletype: at a terminal, each byte the screen draws as its code page 437
// glyph, so that the program's escape sequences never reach the terminal;
// BEL, BS, CR and LF as the terminal knows them, and a TAB as the blanks
// it makes on the screen. Into a file, the bytes as they are.
const std::string control_text("\x1B]0;title\x07\x1B[2J\x01\x00\x7F\x9B\r\nab\tc\x08"
                               "d\xFF",
                               27);

std::string shows_control_text() {
    const unsigned text = 0x100 + 18;
    return "\xB4\x09\xBA" +
           std::string{static_cast<char>(text & 0xFF), static_cast<char>(text >> 8)} +
           "\xCD\x21"                   // mov ah, 09h; mov dx, text; int 21h
           "\xB8\x41\x0E\xCD\x10"       // mov ax, 0E41h; int 10h: an 'A' by the BIOS
           "\x31\xC0\xB4\x4C\xCD\x21" + // xor ax, ax; mov ah, 4Ch; int 21h
           control_text +
           "$";
}

// In a terminal of ASCII alone, what it cannot show is a '?'.
struct terminal_case {
    const char* name;
    const char* locale;
    std::string shown;
};

const std::vector<terminal_case> terminal_cases = {
    {"in_utf8", "C.UTF-8",
     "←]0;title\a←[2J☺ ⌂¢\r\nab      c\bd\xC2\xA0" // FFh: a no-break space
     "A"},
    {"in_ascii", "C", "?]0;title\a?[2J? ??\r\nab      c\bd?A"},
};

class at_a_terminal : public testing::TestWithParam<terminal_case> {};

TEST_P(at_a_terminal, a_program_draws_control_bytes_and_cannot_steer_the_terminal) {
    ::setenv("LC_ALL", GetParam().locale, 1);
    const std::string program = process::temp_file(shows_control_text());
    process::terminal t = process::open_terminal({DOSRUN_PATH, program}, true, true);
    const int status = process::finish(t);
    std::filesystem::remove(program);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t.screen, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(locales, at_a_terminal, testing::ValuesIn(terminal_cases),
                         [](const testing::TestParamInfo<terminal_case>& info) {
                             return std::string(info.param.name);
                         });

// The teletype's line feed keeps the column, and so does the terminal's,
// though the terminal would put a carriage return before each line feed;
// DOS's console puts in its own.
TEST(at_a_terminal, a_line_feed_moves_down_alone_as_on_the_screen) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    const std::string program =
        process::temp_file("\xB8\x41\x0E\xCD\x10"       // mov ax, 0E41h; int 10h
                           "\xB0\x0A\xCD\x10"           // mov al, 0Ah; int 10h
                           "\xB0\x42\xCD\x10"           // mov al, 'B'; int 10h
                           "\xB4\x02\xB2\x43\xCD\x21"   // mov ah, 2; mov dl, 'C'; int 21h
                           "\xB2\x0A\xCD\x21"           // mov dl, 0Ah; int 21h
                           "\xB2\x44\xCD\x21"           // mov dl, 'D'; int 21h
                           "\x31\xC0\xB4\x4C\xCD\x21"); // exit
    process::terminal t = process::open_terminal({DOSRUN_PATH, program}, false, true);
    const int status = process::finish(t);
    std::filesystem::remove(program);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t.screen, "A\nBC\r\nD");
}

TEST(into_a_file, the_console_s_bytes_stay_as_they_are) {
    const std::string program = process::temp_file(shows_control_text());
    const process::outcome r =
        on_machine("", process::output_kind::file, process::input_kind::null_device, {}, program);
    std::filesystem::remove(program);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, control_text);
}

} // namespace
