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

} // namespace
