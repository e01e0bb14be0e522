// SPDX-License-Identifier: MIT
// BOAM.COM on an emulated DOS machine: every case runs in one boot of
// DOSBox, and each output file must equal what build/boam writes for the
// same input on this host. A second set of cases runs it under a test aid
// that makes DOS fail its writes to standard output. The screen of the
// dialogue at DOSBox's console must be the screen of our own machine for
// the same keys.
#include "dos_cases.h"
#include "expected.h"
#include "process.h"

#include "machine/dos/dos.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using dos_cases::cases;
using dos_cases::dos_case;

// Through tests/dos/failwrite.S: FAILFULL.COM and FAILERR.COM fail every
// write to handle 1 (as a full disk, and as an error), FAILNONE.COM fails
// nothing. Each points handle 2 at a file.
struct aid_case {
    const char* name;
    const char* aid;
    bool to_console = false; // standard output left at the DOS console
};

const std::vector<aid_case> aid_cases = {
    {"full_disk_to_a_file", "FAILFULL.COM"},
    {"write_error_to_a_file", "FAILERR.COM"},
    {"write_error_at_the_console", "FAILERR.COM", true},
    {"full_disk_at_the_console", "FAILFULL.COM", true},
    {"nothing_fails", "FAILNONE.COM"},
};
const std::string aid_input = "5\r\n3\r\n";

std::string dos_name(char set, std::size_t i, const char* extension) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%02zu.%s", set, i, extension);
    return name;
}
std::string dos_name(std::size_t i, const char* extension) {
    return dos_name('C', i, extension);
}
std::string aid_name(std::size_t i, const char* extension) {
    return dos_name('W', i, extension);
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool dosbox_installed() {
    return std::system("command -v dosbox >/dev/null 2>&1") == 0;
}

// A command, then its ERRORLEVEL into `status`: 0, 1, or 2 for anything
// above.
std::string run_and_note_level(const std::string& command, const std::string& status,
                               const std::string& label) {
    std::string bat = command + "\r\n";
    bat += "IF ERRORLEVEL 2 GOTO H" + label + "\r\n";
    bat += "IF ERRORLEVEL 1 GOTO O" + label + "\r\n";
    bat += "ECHO 0> " + status + "\r\nGOTO N" + label + "\r\n";
    bat += ":O" + label + "\r\nECHO 1> " + status + "\r\nGOTO N" + label + "\r\n";
    bat += ":H" + label + "\r\nECHO 2> " + status + "\r\n";
    bat += ":N" + label + "\r\n";
    return bat;
}

// The keys typed at BOAM.COM on the console.
const std::string console_keys = "40\r3\r";

// TYPEKEYS.COM's command line for them: '~' for Enter, and one key more,
// which lets SAVESCR.COM end once it has saved the screen.
std::string typed_ahead() {
    std::string line;
    for (char c : console_keys) {
        line += c == '\r' ? '~' : c;
    }
    return line + "x";
}

// One batch file runs every case and notes each ERRORLEVEL. First, on a
// clear screen, BOAM.COM at the console with the keys typed ahead, and
// its screen saved as it ends.
std::string batch_file() {
    std::string bat =
        "@ECHO OFF\r\nCLS\r\nTYPEKEYS " + typed_ahead() + "\r\nBOAM.COM\r\nSAVESCR SCREEN.BIN\r\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string out = cases[i].to_null_device ? "NUL" : dos_name(i, "OUT");
        bat += run_and_note_level("BOAM.COM < " + dos_name(i, "IN") + " > " + out,
                                  dos_name(i, "ST"), "C" + std::to_string(i));
    }
    for (std::size_t i = 0; i < aid_cases.size(); ++i) {
        const aid_case& c = aid_cases[i];
        const std::string out = c.to_console ? "" : " > " + aid_name(i, "OUT");
        bat += run_and_note_level(std::string(c.aid) + " < " + aid_name(i, "IN") + out,
                                  aid_name(i, "ST"), "W" + std::to_string(i));
        bat += "REN ERR.TXT " + aid_name(i, "ERR") + "\r\n";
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

// Every case of both sets in one boot, made when the first test asks.
struct dos_boot {
    std::string folder;
    bool booted = false;

    dos_boot() {
        if (!dosbox_installed()) {
            return;
        }
        std::string name = process::temp_template("boam-dos");
        folder = ::mkdtemp(name.data());
        write_file(folder + "/BOAM.COM", process::read_file(BOAM_COM_PATH));
        for (std::size_t i = 0; i < cases.size(); ++i) {
            write_file(folder + "/" + dos_name(i, "IN"), cases[i].input);
        }
        write_file(folder + "/TYPEKEYS.COM", process::read_file(TYPEKEYS_PATH));
        write_file(folder + "/SAVESCR.COM", process::read_file(SAVESCR_PATH));
        write_file(folder + "/FAILFULL.COM", process::read_file(FAILFULL_PATH));
        write_file(folder + "/FAILERR.COM", process::read_file(FAILERR_PATH));
        write_file(folder + "/FAILNONE.COM", process::read_file(FAILNONE_PATH));
        for (std::size_t i = 0; i < aid_cases.size(); ++i) {
            write_file(folder + "/" + aid_name(i, "IN"), aid_input);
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

    ~dos_boot() {
        if (!folder.empty()) {
            std::system(("rm -rf '" + folder + "'").c_str());
        }
    }

    std::string file(const std::string& name) const {
        return process::read_file(folder + "/" + name);
    }
};

const dos_boot& boot() {
    static const dos_boot once;
    return once;
}

testing::AssertionResult dos_ran() {
    if (!dosbox_installed()) {
        return testing::AssertionFailure() << "dosbox is not installed: make test installs it";
    }
    if (!boot().booted) {
        return testing::AssertionFailure() << "DOSBox did not run the batch file to its end";
    }
    return testing::AssertionSuccess();
}

class on_dos : public testing::TestWithParam<std::size_t> {};

TEST_P(on_dos, writes_what_the_host_program_writes) {
    ASSERT_TRUE(dos_ran());
    const std::string& folder = boot().folder;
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

class under_the_aid : public testing::TestWithParam<std::size_t> {};

// A failed write loses the formatted text, which waits for the exit in a
// file's buffer, but not the bell and the slogan lines: DOS's own character
// services write those. The run still ends normally, and says so.
TEST_P(under_the_aid, reports_a_failed_write_on_handle_2_and_ends_with_errorlevel_1) {
    ASSERT_TRUE(dos_ran());
    const std::size_t i = GetParam();
    const aid_case& c = aid_cases[i];
    const bool failing = std::string(c.aid) != "FAILNONE.COM";
    EXPECT_EQ(boot().file(aid_name(i, "ST")), failing ? "1\r\n" : "0\r\n") << "ERRORLEVEL";
    EXPECT_EQ(boot().file(aid_name(i, "ERR")),
              failing ? "boam: write error on standard output\r\n" : "");
    if (c.to_console) {
        return;
    }
    const process::outcome host =
        process::run({BOAM_PATH}, aid_input, process::input_kind::file, process::output_kind::file);
    const std::string want = failing ? expected::announcement(3) : host.out;
    EXPECT_EQ(boot().file(aid_name(i, "OUT")), want);
}

INSTANTIATE_TEST_SUITE_P(cases, under_the_aid, testing::Range<std::size_t>(0, aid_cases.size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(aid_cases[info.param].name);
                         });

// The dialogue at the console, answers 40 and 3: our machine's text screen
// after the same keys, cell by cell, character and attribute, the machine an
// 8086 (DOSBox's 386 and the oldest model run the same program).
machine::dos::machine console_machine;

TEST(console_dialogue, the_machine_shows_what_dosbox_shows) {
    ASSERT_TRUE(dos_ran());
    const std::string dosbox = boot().file("SCREEN.BIN");
    ASSERT_EQ(dosbox.size(), 80u * 25u * 2u);

    using namespace machine;
    const std::string program = process::read_file(BOAM_COM_PATH);
    const dos::device console[3] = {dos::device::console, dos::device::console,
                                    dos::device::console};
    ASSERT_TRUE(dos::load(console_machine, cpu::model::i8086,
                          reinterpret_cast<const u8*>(program.data()),
                          static_cast<u32>(program.size()), nullptr, 0, console, dos::host{}));
    for (char c : console_keys) {
        keys::put(console_machine.keys, keys::from_character(static_cast<u8>(c)));
    }
    // The bell ends a run early, the machine running on from there.
    dos::status state = dos::status::running;
    for (int runs = 0; state == dos::status::running && runs < 10; ++runs) {
        state = dos::run(console_machine, 10'000'000);
    }
    ASSERT_EQ(state, dos::status::ended);
    EXPECT_EQ(console_machine.errorlevel, 0);
    EXPECT_EQ(console_machine.screen.bells, 1u);
    const std::string shown(reinterpret_cast<const char*>(console_machine.screen.cells),
                            dosbox.size());
    for (std::size_t cell = 0; cell < dosbox.size(); cell += 2) {
        ASSERT_EQ(shown.substr(cell, 2), dosbox.substr(cell, 2))
            << "row " << cell / 160 << ", column " << cell % 160 / 2;
    }
}

} // namespace
