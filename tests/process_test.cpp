// SPDX-License-Identifier: MIT
// build/boam as a process: exact bytes and exit status for every arrangement
// of the standard handles, at a terminal, and under faults. The static Linux
// programs run the same cases (BOAM_COMMAND).
#include "expected.h"
#include "process.h"
#include "redirect_cases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using process::input_kind;
using process::output_kind;

// The program under test: build/boam, or what BOAM_COMMAND names, words
// parted by spaces (a static build, or one run under an emulator).
std::vector<std::string> program_in(const char* locale) {
    std::vector<std::string> command = {"env", locale};
    const char* named = std::getenv("BOAM_COMMAND");
    // The fallback keeps a null pointer out of the stream. Words part at white space with no
    // quoting, so a path that holds a space cannot be named.
    std::istringstream words(named != nullptr ? named : BOAM_PATH);
    for (std::string word; words >> word;) {
        command.push_back(word);
    }
    return command;
}

// Joins with single spaces and quotes nothing: {"env", "LC_ALL=C", "boam"} becomes env LC_ALL=C
// boam. The words must therefore hold nothing that the shell treats specially.
std::string as_shell_words(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& word : command) {
        line += (line.empty() ? "" : " ") + word;
    }
    return line;
}

// Files, pipes and devices get the raw code page 437 bytes whatever the
// locale, so the redirected runs use one that could spell them otherwise.
const std::vector<std::string> boam = program_in("LC_ALL=C.UTF-8");

// At a terminal the bytes depend on the locale; the C locale's ASCII cannot
// spell 0x99 or 0x8E, so the terminal gets them raw.
const std::vector<std::string> boam_in_c_locale = program_in("LC_ALL=C");

// The locale's character set is what the C library makes of its name. glibc
// takes a locale it does not have for C; musl, on which the static programs
// are built, holds every locale but C and POSIX to be UTF-8.
bool unknown_locale_is_utf8() {
    // Without BOAM_LIBC, or with a value other than exactly musl, the answer is false and the
    // unknown locale is expected to behave as C.
    const char* libc = std::getenv("BOAM_LIBC");
    return libc != nullptr && std::string(libc) == "musl";
}

using process::redirect_case;

class redirected : public testing::TestWithParam<redirect_case> {};

// Input that is closed, empty, a directory or the null device counts as no answers: the sum is 0 +
// 2 and no slogan line is written. That is no error, so standard error must be empty and the
// status 0 there too.
TEST_P(redirected, writes_the_direct_output_first_and_the_formatted_text_at_exit) {
    const redirect_case& c = GetParam();
    const process::outcome r = process::run(boam, c.input, c.in, c.out);
    EXPECT_EQ(r.out, expected::in_file(c.sum, c.lines));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(handles, redirected, testing::ValuesIn(process::redirect_cases),
                         [](const testing::TestParamInfo<redirect_case>& info) {
                             // The name becomes part of the test's name, so within the table it
                             // must be unique and hold only letters, digits and underscores.
                             return info.param.name;
                         });

// Nothing can be read back from the null device, so only messages and status are checked. A plain
// TEST may share the fixture's name because the parameterized tests are registered as
// handles/redirected.
TEST(redirected, the_null_device_is_a_device_and_takes_everything) {
    for (const char* input : {"5\n3\n", "0\n-1\n"}) {
        const process::outcome r =
            process::run(boam, input, input_kind::file, output_kind::null_device);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_status, 0);
    }
}

struct failure_case {
    const char* name;
    output_kind out;
    const char* reason;
};

class failing_output : public testing::TestWithParam<failure_case> {};

TEST_P(failing_output, runs_to_the_end_then_reports_and_exits_with_1) {
    const failure_case& c = GetParam();
    const process::outcome r = process::run(boam, "5\n3\n", input_kind::file, c.out);
    EXPECT_EQ(r.err, std::string("boam: write error on standard output: ") + c.reason + "\n");
    EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    handles, failing_output,
    testing::Values(failure_case{"full_device", output_kind::full_device,
                                 "No space left on device"},
                    failure_case{"closed", output_kind::closed, "Bad file descriptor"}),
    [](const testing::TestParamInfo<failure_case>& info) { return info.param.name; });

using process::limit_case;

class size_limited_file : public testing::TestWithParam<limit_case> {};

TEST_P(size_limited_file, keeps_the_bytes_up_to_the_limit_then_reports_and_exits_with_1) {
    const process::outcome r = process::run_size_limited(boam, GetParam());
    // With 5 and 40 the direct output takes 641 bytes, so 383 bytes of the text written at exit
    // still fit under 1024. The length is compared first because the next comparison, when it
    // fails, tells no more than false.
    EXPECT_EQ(r.out.size(), GetParam().limit);
    EXPECT_TRUE(r.out == process::kept_bytes(GetParam()));
    EXPECT_EQ(r.err, "boam: write error on standard output: File too large\n");
    EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(writes_taken_in_part, size_limited_file,
                         testing::ValuesIn(process::limit_cases),
                         [](const testing::TestParamInfo<limit_case>& info) {
                             return info.param.name;
                         });

struct pipe_case {
    const char* name;
    process::options how;
};

class slow_output_pipe : public testing::TestWithParam<pipe_case> {};

// The count -1 is taken as 65535, so the bell and the lines alone are 1 + 65535 * 16 = 1,048,561
// bytes, many times what a Linux pipe holds by default. The program has to go on correctly after
// finding the pipe full or being stopped while it writes.
TEST_P(slow_output_pipe, gets_every_byte_of_a_mebibyte_in_order) {
    const process::outcome r =
        process::run(boam, "0\n-1\n", input_kind::file, output_kind::pipe, GetParam().how);
    const std::string want = expected::in_file(2, 65535);
    EXPECT_EQ(r.out.size(), want.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both mebibytes.
    EXPECT_TRUE(r.out == want);
    EXPECT_EQ(r.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    readers, slow_output_pipe,
    testing::Values(pipe_case{"nonblocking_drained_slowly",
                              {.nonblocking_output = true, .drain_slowly = true}},
                    pipe_case{"stopped_and_continued", {.stop_and_continue = true}}),
    [](const testing::TestParamInfo<pipe_case>& info) { return info.param.name; });

TEST(output_pipe, a_reader_that_leaves_early_ends_the_program_by_sigpipe) {
    process::options how;
    // The long output matters: the program must still be writing when the reader closes the pipe,
    // whereas a short output could fit into the pipe and end with status 0.
    how.leave_early = true;
    const process::outcome r =
        process::run(boam, "0\n-1\n", input_kind::file, output_kind::pipe, how);
    EXPECT_EQ(r.signal, SIGPIPE);
}

struct terminal_case {
    const char* name;
    std::vector<std::string> first_answer; // lines typed at the first prompt
    std::vector<std::string> second_answer;
    int sum;
    unsigned lines;
};

class at_a_terminal : public testing::TestWithParam<terminal_case> {};

TEST_P(at_a_terminal, shows_each_prompt_before_reading_and_drops_the_rest_of_the_line) {
    const terminal_case& c = GetParam();
    process::terminal t = process::open_terminal(boam_in_c_locale);
    ASSERT_TRUE(process::wait_for(t, expected::first_prompt));
    EXPECT_EQ(t.screen, expected::first_prompt);
    for (const std::string& line : c.first_answer) {
        process::type(t, line);
    }
    ASSERT_TRUE(process::wait_for(t, expected::second_prompt));
    for (const std::string& line : c.second_answer) {
        process::type(t, line);
    }
    EXPECT_EQ(process::finish(t), 0);
    EXPECT_EQ(t.screen, expected::on_device(c.sum, c.lines));
}

// Letters store nothing and leave 0, so the sum is 2, while the count still comes from the next
// line. \x04 is the terminal's end-of-file key; with no second answer typed, the program must
// finish without waiting for one. After \x1A the input has ended for good, so the 7 typed later
// does not become the count.
INSTANTIATE_TEST_SUITE_P(
    answers, at_a_terminal,
    testing::Values(terminal_case{"plain", {"5\n"}, {"3\n"}, 7, 3},
                    terminal_case{"letters", {"abc\n"}, {"3\n"}, 2, 3},
                    terminal_case{"second_number_on_the_line", {"5 7\n"}, {"9\n"}, 7, 9},
                    terminal_case{"letters_after_the_number", {"12abc\n"}, {"2\n"}, 14, 2},
                    terminal_case{
                        "empty_lines_do_not_answer", {"\n", "   \n", "4\n"}, {"1\n"}, 6, 1},
                    terminal_case{"end_of_input", {"\x04"}, {}, 2, 0},
                    terminal_case{"ctrl_z", {"\x1A\n"}, {"7\n"}, 2, 0}),
    [](const testing::TestParamInfo<terminal_case>& info) { return info.param.name; });

TEST(at_a_terminal, with_output_to_a_file_shows_no_prompt_and_writes_it_at_exit) {
    const std::string name = process::temp_file("");
    // With exec the program takes the shell's place, so finish gets the program's own status. The
    // file name enters the command line unquoted, so the temporary folder's path must hold no
    // space.
    process::terminal t =
        process::open_terminal({"sh", "-c", "exec " + as_shell_words(boam) + " >" + name});
    // No prompt reaches the terminal to wait for, so both lines are typed ahead. The terminal
    // hands them over one at a time: the 9 is dropped with the rest of its line, but the 3 is
    // still there for the second read.
    process::type(t, "5 9\n");
    process::type(t, "3\n");
    EXPECT_EQ(process::finish(t), 0);
    EXPECT_EQ(t.screen, "");
    const std::string written = process::read_file(name);
    ::unlink(name.c_str());
    EXPECT_EQ(written, expected::in_file(7, 3));
}

struct locale_case {
    const char* name;
    const char* locale;
    std::string (*screen)(std::string);
};

class terminal_locale : public testing::TestWithParam<locale_case> {};

TEST_P(terminal_locale, spells_the_slogan_letters_as_the_terminal_reads_them) {
    const locale_case& c = GetParam();
    process::terminal t = process::open_terminal(program_in(c.locale));
    // The wait looks for the same prompt bytes in every locale, which works only as long as the
    // prompts are spelled alike in all of them.
    ASSERT_TRUE(process::wait_for(t, expected::first_prompt));
    process::type(t, "5\n");
    ASSERT_TRUE(process::wait_for(t, expected::second_prompt));
    process::type(t, "3\n");
    EXPECT_EQ(process::finish(t), 0);
    EXPECT_EQ(t.screen, c.screen(expected::on_device(7, 3)));
}

INSTANTIATE_TEST_SUITE_P(
    locales, terminal_locale,
    testing::Values(locale_case{"utf8", "LC_ALL=C.UTF-8", expected::in_utf8},
                    locale_case{"c", "LC_ALL=C", [](std::string raw) { return raw; }},
                    locale_case{"unknown_locale", "LC_ALL=xx_XX.UTF-8",
                                [](std::string raw) {
                                    return unknown_locale_is_utf8() ? expected::in_utf8(raw) : raw;
                                }}),
    [](const testing::TestParamInfo<locale_case>& info) { return info.param.name; });

} // namespace
