// SPDX-License-Identifier: MIT
// build/boam.exe under Wine: the same bytes as build/boam for every
// arrangement of redirected handles, the console at a pseudo-terminal, the
// write failures, and what the file imports.
#include "expected.h"
#include "process.h"
#include "redirect_cases.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using process::input_kind;
using process::output_kind;
using process::redirect_case;

const std::vector<std::string> boam = {"env", "LC_ALL=C.UTF-8", BOAM_PATH};
// Through tests/wine.sh, in the build's own prefix.
const std::vector<std::string> boam_exe = {
    "env", "LC_ALL=C.UTF-8", WINE_SCRIPT_PATH, WINE_PREFIX_PATH, "run", BOAM_EXE_PATH};

class redirected : public testing::TestWithParam<redirect_case> {};

TEST_P(redirected, writes_what_the_host_program_writes) {
    const redirect_case& c = GetParam();
    const process::outcome host = process::run(boam, c.input, c.in, c.out);
    const process::outcome windows = process::run(boam_exe, c.input, c.in, c.out);
    EXPECT_EQ(windows.out.size(), host.out.size());
    EXPECT_TRUE(windows.out == host.out);
    EXPECT_EQ(windows.err, "");
    EXPECT_EQ(windows.exit_status, 0);
}

INSTANTIATE_TEST_SUITE_P(handles, redirected, testing::ValuesIn(process::redirect_cases),
                         [](const testing::TestParamInfo<redirect_case>& info) {
                             return info.param.name;
                         });

// The null device is a device on both systems: nothing buffered, nothing
// kept, and no failure.
INSTANTIATE_TEST_SUITE_P(
    null_device, redirected,
    testing::Values(redirect_case{"short", "5\n3\n", input_kind::file, output_kind::null_device},
                    redirect_case{"count_minus_one", "0\n-1\n", input_kind::file,
                                  output_kind::null_device}),
    [](const testing::TestParamInfo<redirect_case>& info) { return info.param.name; });

struct failure_case {
    const char* name;
    output_kind out;
    const char* reason; // the system's own text, as Wine words it
};

class failing_output : public testing::TestWithParam<failure_case> {};

TEST_P(failing_output, runs_to_the_end_then_reports_and_exits_with_1) {
    const failure_case& c = GetParam();
    const process::outcome r = process::run(boam_exe, "5\n3\n", input_kind::file, c.out);
    EXPECT_EQ(r.err, std::string("boam: write error on standard output: ") + c.reason + "\r\n");
    EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(
    handles, failing_output,
    testing::Values(failure_case{"full_device", output_kind::full_device, "Disk full."},
                    failure_case{"closed", output_kind::closed, "Invalid handle."}),
    [](const testing::TestParamInfo<failure_case>& info) { return info.param.name; });

// Wine's WriteFile reports a short write of the file as a success with the
// bytes it took, and the next one as ERROR_GEN_FAILURE, "General failure."
using process::limit_case;

class size_limited_file : public testing::TestWithParam<limit_case> {};

TEST_P(size_limited_file, keeps_the_bytes_up_to_the_limit_then_reports_and_exits_with_1) {
    const process::outcome r = process::run_size_limited(boam_exe, GetParam());
    EXPECT_EQ(r.out.size(), GetParam().limit);
    EXPECT_TRUE(r.out == process::kept_bytes(GetParam()));
    EXPECT_EQ(r.err, "boam: write error on standard output: General failure.\r\n");
    EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(writes_taken_in_part, size_limited_file,
                         testing::ValuesIn(process::limit_cases),
                         [](const testing::TestParamInfo<limit_case>& info) {
                             return info.param.name;
                         });

// Wine draws its console on the terminal. Besides the text it echoes the
// typed lines, hides and shows the cursor around each write, ends lines with
// extra carriage returns, draws the spaces left at the end of a line as
// "erase the line, move the cursor right", and shows no bell. Those are
// undone here, and nothing else is.
std::string as_drawn_by_wine(std::string screen) {
    std::string shown;
    for (std::size_t at = 0; at < screen.size();) {
        if (screen.compare(at, 6, "\x1b[?25l") == 0 || screen.compare(at, 6, "\x1b[?25h") == 0) {
            at += 6;
        } else if (screen.compare(at, 5, "\x1b[K\x1b[") == 0) {
            std::size_t digits = at + 5;
            while (digits < screen.size() && std::isdigit(screen[digits]) != 0) {
                ++digits;
            }
            if (digits == at + 5 || digits == screen.size() || screen[digits] != 'C') {
                shown += screen[at++];
                continue;
            }
            shown.append(std::stoul(screen.substr(at + 5, digits - at - 5)), ' ');
            at = digits + 1;
        } else if (screen[at] == '\r') {
            ++at;
        } else {
            shown += screen[at++];
        }
    }
    return shown;
}

std::string without(std::string text, char dropped) {
    std::erase(text, dropped);
    return text;
}

// What the console shows up to a point: the program's text without the
// line-end carriage returns and the bell, in UTF-8.
std::string drawn(const std::string& text) {
    return expected::in_utf8(without(without(text, '\r'), '\a'));
}

bool shows(process::terminal& t, const std::string& text) {
    return process::wait_until(t, [&](const std::string& screen) {
        return as_drawn_by_wine(screen).starts_with(drawn(text));
    });
}

// Wine reads the keys itself and echoes them; Enter is a carriage return.
TEST(at_a_console, shows_each_prompt_before_its_read_and_the_letters_in_utf8) {
    process::terminal t = process::open_terminal(boam_exe, true, true);
    ASSERT_TRUE(shows(t, expected::first_prompt));
    process::type(t, "5\r");
    const std::string after_first = expected::first_prompt + "5\n";
    ASSERT_TRUE(shows(t, after_first + expected::second_prompt));
    process::type(t, "3\r");
    const std::string everything = after_first + expected::second_prompt + "3\n" +
                                   expected::explanation + expected::announcement(3) +
                                   expected::report(7);
    ASSERT_TRUE(shows(t, everything));
    // Wine shows the cursor again once it has drawn a write.
    ASSERT_TRUE(process::wait_until(
        t, [](const std::string& screen) { return screen.ends_with("\x1b[?25h"); }));

    // Its console was made for it alone, as a double-click in Explorer
    // makes one, so it keeps the window open until a key is pressed.
    EXPECT_TRUE(process::is_waiting(t, 500));
    process::type(t, "x");
    EXPECT_EQ(process::finish(t), 0);
    EXPECT_EQ(as_drawn_by_wine(t.screen), drawn(everything));
    EXPECT_NE(t.screen.find("B\xC3\x96\xC3\x84M DUV!"), std::string::npos);
    EXPECT_EQ(t.screen.find('\x99'), std::string::npos);
    EXPECT_EQ(t.screen.find('\x8E'), std::string::npos);
}

TEST(at_a_console, with_input_redirected_ends_without_waiting_for_a_key) {
    const std::string answers = process::temp_file("5\n3\n");
    std::vector<std::string> command = {"sh", "-c", "exec \"$@\" <" + answers, "sh"};
    command.insert(command.end(), boam_exe.begin(), boam_exe.end());
    process::terminal t = process::open_terminal(command);
    EXPECT_EQ(process::finish(t), 0);
    ::unlink(answers.c_str());
    EXPECT_EQ(as_drawn_by_wine(t.screen), drawn(expected::on_device(7, 3)));
}

TEST(the_file, imports_from_kernel32_alone_and_stays_small) {
    const process::outcome dump = process::run({MINGW_OBJDUMP_PATH, "-p", BOAM_EXE_PATH}, "",
                                               input_kind::null_device, output_kind::pipe);
    ASSERT_EQ(dump.exit_status, 0);
    std::vector<std::string> libraries;
    const std::string label = "DLL Name: ";
    for (std::size_t at = 0; (at = dump.out.find(label, at)) != std::string::npos;) {
        at += label.size();
        libraries.push_back(dump.out.substr(at, dump.out.find('\n', at) - at));
    }
    EXPECT_EQ(libraries, std::vector<std::string>{"KERNEL32.dll"});

    struct stat status {};
    ASSERT_EQ(::stat(BOAM_EXE_PATH, &status), 0);
    EXPECT_LE(status.st_size, 16 * 1024);
}

} // namespace
