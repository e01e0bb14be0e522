// SPDX-License-Identifier: MIT
// Running build/boam as a process, its standard handles arranged as a test
// needs them, with a guard so that no test can hang.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace process {

enum class input_kind { file, pipe, pipe_byte_by_byte, null_device, closed, directory };
enum class output_kind { file, pipe, null_device, full_device, closed };

struct options {
    bool nonblocking_output = false; // the pipe to the program is O_NONBLOCK
    bool drain_slowly = false;       // read the output pipe in small sips
    bool stop_and_continue = false;  // SIGSTOP, then SIGCONT, while it writes
    bool leave_early = false;        // close the output pipe after the first read
    long file_size_limit = 0;        // RLIMIT_FSIZE in bytes, SIGXFSZ ignored; 0: none
};

struct outcome {
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when ended by a signal
    int signal = 0;
};

// A template for mkstemp or mkdtemp: `stem` and six X's in the temporary
// folder, TMPDIR or else /tmp.
std::string temp_template(const std::string& stem);

// A new file in the temporary folder holding `contents`; returns its path.
std::string temp_file(const std::string& contents);
// The whole of a file, as bytes.
std::string read_file(const std::string& path);

outcome run(const std::vector<std::string>& command, const std::string& input, input_kind in,
            output_kind out, const options& how = {});

// A session at a pseudo-terminal: the program's bytes arrive exactly as
// written (no output processing); the terminal reads lines without echo.
struct terminal {
    int master = -1;
    int pid = -1;
    std::string screen; // everything read so far
};

// With raw_input the terminal hands on each key as it is typed, with no line
// editing, as a program sets it that reads the keys itself; otherwise a key
// typed before such a program has set it would be edited by the terminal.
terminal open_terminal(const std::vector<std::string>& command, bool raw_output = true,
                       bool raw_input = false);
// Reads until `text` has appeared after `from`; false if it never does.
bool wait_for(terminal& t, const std::string& text, std::size_t from = 0);
// Reads until `done` holds for the screen so far; false if it never does.
bool wait_until(terminal& t, const std::function<bool(const std::string& screen)>& done);
// Whether the program shows nothing more and is still running after
// `quiet_ms`: it is waiting. A slow machine can only make it look busier.
bool is_waiting(terminal& t, int quiet_ms);
void type(terminal& t, const std::string& keys);
// Reads to the end and returns the exit status, or -1 after a signal.
int finish(terminal& t);

} // namespace process
