// SPDX-License-Identifier: MIT
// The two modules against a stand-in system: what reaches standard output,
// in what order and through which path.
#include "expected.h"
#include "fake_platform.h"

#include "boam/boam.h"
#include "duv/duv.h"
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(slogan_line, is_seventeen_bytes_ending_in_the_dollar_mark) {
    // The length is passed because the array has no terminating zero. With one, sizeof would count
    // it too and the comparison with the slogan's 16 bytes and the dollar mark would fail.
    const std::string bytes(duv::slogan_line, sizeof duv::slogan_line);
    EXPECT_EQ(bytes, expected::slogan + "$");
}

struct report_case {
    std::int16_t sum;
    // Characters counted before each \n goes out as \r\n: 168 for the fixed text plus those of the
    // number, so -32767 gives 168 + 6 = 174.
    int count;
};

class show_result_writes : public testing::TestWithParam<report_case> {};

TEST_P(show_result_writes, the_report_in_one_write_and_returns_its_count) {
    const report_case& c = GetParam();
    // The first argument makes the input a device, the second the output. With a file for output
    // the report would stay in the buffer and no write would be seen.
    fake::reset(true, true);
    EXPECT_EQ(boam::show_result(c.sum), c.count);
    ASSERT_EQ(fake::output.writes.size(), 1u);
    EXPECT_EQ(fake::output.writes[0], expected::report(c.sum));
}

INSTANTIATE_TEST_SUITE_P(sums, show_result_writes,
                         testing::Values(report_case{7, 169}, report_case{0, 169},
                                         report_case{-32767, 174}, report_case{32767, 173},
                                         report_case{-5, 170}));

TEST(show_result, returns_minus_one_when_the_write_fails) {
    fake::reset(true, true);
    fake::output.fail_writes = true;
    EXPECT_EQ(boam::show_result(7), -1);
}

struct announce_case {
    std::int16_t number;
    std::int16_t count;
    std::int16_t sum;
    unsigned lines;
};

class add_and_announce_writes : public testing::TestWithParam<announce_case> {};

TEST_P(add_and_announce_writes, the_bell_the_slogans_then_the_report) {
    const announce_case& c = GetParam();
    fake::reset(true, true);
    EXPECT_EQ(duv::add_and_announce(c.number, c.count),
              static_cast<std::int16_t>(168 + std::to_string(c.sum).size()));
    EXPECT_EQ(duv::sum_cell, c.sum);
    // One write for the bell, one per slogan line, one for the report.
    EXPECT_EQ(fake::output.writes.size(), c.lines + 2);
    EXPECT_EQ(fake::all_written(fake::output),
              expected::announcement(c.lines) + expected::report(c.sum));
}

// The sum is number + 2 in 16 bits, so 32767 gives -32767. The count is taken as unsigned, so -1
// means 65535 lines and -32768 means 32768.
INSTANTIATE_TEST_SUITE_P(answers, add_and_announce_writes,
                         testing::Values(announce_case{5, 3, 7, 3},
                                         announce_case{32767, 1, -32767, 1},
                                         announce_case{-2, 0, 0, 0}, announce_case{0, -1, 2, 65535},
                                         announce_case{0, -32768, 2, 32768}));

TEST(dialogue, at_a_console_everything_appears_in_program_order) {
    fake::reset(true, true);
    // The letters store nothing and leave the number 0, so the sum is 2; the rest of their line is
    // dropped and 3 becomes the count.
    fake::input.reads = {"abc\r\n", "3\r\n"};
    EXPECT_EQ(boam::main(), 169);
    EXPECT_EQ(fake::all_written(fake::output), expected::on_device(2, 3));
    EXPECT_EQ(fake::output.writes.front(), expected::first_prompt);
}

TEST(dialogue, into_a_file_the_direct_writes_come_first) {
    fake::reset(false, false);
    fake::input.reads = {"5\r\n3\r\n"};
    EXPECT_EQ(boam::main(), 169);
    // The prompts and the report are still in the run-time's buffer here, although main has
    // already returned the report's full count. The write_out that follows plays the part of the
    // program's exit.
    EXPECT_EQ(fake::all_written(fake::output), expected::announcement(3));
    runtime::write_out(runtime::standard_out);
    EXPECT_EQ(fake::all_written(fake::output), expected::in_file(7, 3));
    // Three slogan lines, the bell, and the formatted text, which fits the buffer and so leaves as
    // one write.
    EXPECT_EQ(fake::output.writes.size(), 3u + 2u);
}

TEST(dialogue, runs_to_its_end_when_every_write_fails) {
    fake::reset(true, true);
    fake::output.fail_writes = true;
    fake::input.reads = {"5\r\n", "3\r\n"};
    // A failed prompt does not end the dialogue: both answers are still read, and main returns the
    // -1 that the report's failed write gives.
    EXPECT_EQ(boam::main(), -1);
    // Three formatted writes, the bell, three slogan lines, the report.
    EXPECT_EQ(fake::output.write_calls, 3 + 1 + 3 + 1);
    EXPECT_EQ(duv::sum_cell, 7);
    EXPECT_NE(platform::write_error_text(), nullptr);
}

} // namespace
