// BOAM.COM on an emulated DOS machine: every case runs in one boot of
// DOSBox, and each output file must equal what build/boam writes for the
// same input on this host.
#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct dos_case {
    const char* name;
    std::string input;
    bool to_null_device = false;
};

const std::vector<dos_case> cases = {
    {"count_3", "5\r\n3\r\n"},
    {"count_0", "5\r\n0\r\n"},
    {"count_minus_1", "0\r\n-1\r\n"},
    {"not_a_number", "abc\r\n3\r\n"},
    {"signs", "+12\r\n-x\r\n"},
    {"sign_then_letter", "-x\r\n4\r\n"},
    {"wraps", "40000\r\n1\r\n"},
    {"overflow_leaves_a_digit", "99999999999\r\n2\r\n"},
    {"above_32_bits", "3000000000\r\n2\r\n"},
    {"ctrl_z", "7\r\n\x1A"
               "3\r\n"},
    {"carriage_returns", "\r\r5\r\r\n\r3\r\n"},
    {"bare_line_feeds", "5\n3\n"},
    {"empty", ""},
    {"put_back_at_buffer_end", std::string(509, ' ') + "12-5\r\n"},
    {"to_nul", "5\r\n3\r\n", true},
};

std::string dos_name(std::size_t i, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "C%02zu.%s", i, extension);
    return name;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool dosbox_installed() {
    return std::system("command -v dosbox >/dev/null 2>&1") == 0;
}

// One batch file runs every case and notes each ERRORLEVEL.
std::string batch_file() {
    std::string bat = "@ECHO OFF\r\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string out = cases[i].to_null_device ? "NUL" : dos_name(i, "OUT");
        const std::string fail = "F" + std::to_string(i);
        const std::string next = "N" + std::to_string(i);
        bat += "BOAM.COM < " + dos_name(i, "IN") + " > " + out + "\r\n";
        bat += "IF ERRORLEVEL 1 GOTO " + fail + "\r\n";
        bat += "ECHO 0> " + dos_name(i, "ST") + "\r\nGOTO " + next + "\r\n";
        bat += ":" + fail + "\r\nECHO 1> " + dos_name(i, "ST") + "\r\n:" + next + "\r\n";
    }
    return bat;
}

std::string configuration(const std::string& folder) {
    return "[sdl]\nfullscreen=false\n"
           "[cpu]\ncycles=max\n"
           "[mixer]\nnosound=true\n"
           "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[sblaster]\nsbtype=none\n"
           "[gus]\ngus=false\n"
           "[midi]\nmpu401=none\n"
           "[autoexec]\nmount c \"" +
           folder + "\"\nc:\ncall RUNALL.BAT\nexit\n";
}

class on_dos : public testing::TestWithParam<std::size_t> {
  protected:
    static inline std::string folder;
    static inline bool booted = false;

    static void SetUpTestSuite() {
        if (!dosbox_installed()) {
            return;
        }
        char name[] = "/tmp/boam-dos-XXXXXX";
        folder = ::mkdtemp(name);
        write_file(folder + "/BOAM.COM", process::read_file(BOAM_COM_PATH));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            write_file(folder + "/" + dos_name(i, "IN"), cases[i].input);
        }
        write_file(folder + "/RUNALL.BAT", batch_file());
        write_file(folder + "/dosbox.conf", configuration(folder));
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const process::outcome r =
            process::run({"timeout", "600", "dosbox", "-conf", folder + "/dosbox.conf", "-exit"},
                         "", process::input_kind::null_device, process::output_kind::pipe);
        booted = r.exit_status == 0;
    }

    static void TearDownTestSuite() {
        if (!folder.empty()) {
            std::system(("rm -rf '" + folder + "'").c_str());
        }
    }
};

TEST_P(on_dos, writes_what_the_host_program_writes) {
    ASSERT_TRUE(dosbox_installed()) << "dosbox is not installed: make test installs it";
    ASSERT_TRUE(booted) << "DOSBox did not run the batch file to its end";
    const std::size_t i = GetParam();
    const dos_case& c = cases[i];
    EXPECT_EQ(process::read_file(folder + "/" + dos_name(i, "ST")), "0\r\n") << "ERRORLEVEL";
    if (c.to_null_device) {
        return;
    }
    const process::outcome host =
        process::run({BOAM_PATH}, c.input, process::input_kind::file, process::output_kind::file);
    ASSERT_EQ(host.exit_status, 0);
    const std::string dos = process::read_file(folder + "/" + dos_name(i, "OUT"));
    EXPECT_EQ(dos.size(), host.out.size());
    EXPECT_TRUE(dos == host.out)
        << "first difference at byte "
        << std::mismatch(dos.begin(), dos.end(), host.out.begin(), host.out.end()).first -
               dos.begin();
}

INSTANTIATE_TEST_SUITE_P(cases, on_dos, testing::Range<std::size_t>(0, cases.size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(cases[info.param].name);
                         });

} // namespace
