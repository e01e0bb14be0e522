// SPDX-License-Identifier: MIT
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace process {
namespace {

// Long enough for any machine; only a hung program reaches it.
constexpr int guard_ms = 60000;

// Call it straight after the call that failed, before anything else can change errno.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// For a forked child: it turns into the command or leaves with 127, the shell's status for a
// command not found. _exit skips the exit handlers and the stdio buffers inherited from the test
// process. The pointers lead into the command's own strings, and execvp needs the null after them.
[[noreturn]] void exec(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Makes fd the child's descriptor `target`; a negative fd leaves that stream closed. An fd already
// in place is left alone, since closing it after the dup2 would close the stream itself.
void place(int fd, int target) {
    if (fd < 0) {
        ::close(target);
    } else if (fd != target) {
        ::dup2(fd, target);
        ::close(fd);
    }
}

// Gives the exit status, or -1 with the signal's number in the result if a signal ended the
// program.
int decode(int status, outcome& result) {
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace

// An empty TMPDIR counts as unset. The six X's must come last, for mkstemp replaces them.
std::string temp_template(const std::string& stem) {
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + stem +
           "-XXXXXX";
}

// mkstemp writes the final name into the string in place. The file stays until the caller removes
// it.
std::string temp_file(const std::string& contents) {
    std::string name = temp_template("boam-test");
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        fail("mkstemp");
    }
    if (::write(fd, contents.data(), contents.size()) != static_cast<ssize_t>(contents.size())) {
        fail("write");
    }
    ::close(fd);
    return name;
}

std::string read_file(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY);
    char chunk[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// Chooses the child's three streams, forks, serves the pipes until all have ended, then reaps the
// child. A descriptor of -1 means there is none: a stream to be closed in the child, or no pipe
// end for the parent to serve.
outcome run(const std::vector<std::string>& command, const std::string& input, input_kind in,
            output_kind out, const options& how) {
    std::string in_path;
    std::string out_path;
    int in_child = -1;
    int in_parent = -1;
    int out_child = -1;
    int out_parent = -1;
    int ends[2];

    switch (in) {
    case input_kind::file:
        in_path = temp_file(input);
        in_child = ::open(in_path.c_str(), O_RDONLY);
        break;
    case input_kind::pipe:
    case input_kind::pipe_byte_by_byte:
        if (::pipe(ends) != 0) {
            fail("pipe");
        }
        in_child = ends[0];
        in_parent = ends[1];
        break;
    case input_kind::null_device:
        in_child = ::open("/dev/null", O_RDONLY);
        break;
    case input_kind::directory:
        in_child = ::open("/", O_RDONLY | O_DIRECTORY);
        break;
    case input_kind::closed:
        break;
    }
    switch (out) {
    case output_kind::file:
        out_path = temp_file("");
        out_child = ::open(out_path.c_str(), O_WRONLY);
        break;
    case output_kind::pipe:
        if (::pipe(ends) != 0) {
            fail("pipe");
        }
        out_parent = ends[0];
        out_child = ends[1];
        if (how.nonblocking_output) {
            ::fcntl(out_child, F_SETFL, ::fcntl(out_child, F_GETFL) | O_NONBLOCK);
        }
        break;
    case output_kind::null_device:
        out_child = ::open("/dev/null", O_WRONLY);
        break;
    case output_kind::full_device:
        out_child = ::open("/dev/full", O_WRONLY);
        break;
    case output_kind::closed:
        break;
    }
    // Standard error is a pipe whatever the other streams are, so the loop below also runs when
    // input and output are files.
    if (::pipe(ends) != 0) {
        fail("pipe");
    }
    int err_parent = ends[0];
    const int err_child = ends[1];

    const pid_t pid = ::fork();
    if (pid == 0) {
        // If the child kept the write end of its own input pipe, it would never see the end of
        // that input.
        if (in_parent >= 0) {
            ::close(in_parent);
        }
        if (out_parent >= 0) {
            ::close(out_parent);
        }
        ::close(err_parent);
        ::signal(SIGPIPE, SIG_DFL);
        if (how.file_size_limit > 0) {
            // As `trap '' XFSZ; ulimit -f` leave it: a write that crosses the
            // limit is taken in part, and every later one fails with EFBIG.
            const rlimit limit{static_cast<rlim_t>(how.file_size_limit),
                               static_cast<rlim_t>(how.file_size_limit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        place(in_child, 0);
        place(out_child, 1);
        place(err_child, 2);
        exec(command);
    }
    // The parent has to drop its copies too: while it held the write end of an output pipe, read
    // would never report the end.
    for (const int fd : {in_child, out_child, err_child}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }

    // Feed the input and drain both outputs at once, so neither side waits.
    outcome result;
    std::size_t fed = 0;
    bool stopped = false;
    // With no input the pipe is closed at once. The byte-by-byte step of 1 would otherwise send
    // the string's terminating zero.
    if (in_parent >= 0 && input.empty()) {
        ::close(in_parent);
        in_parent = -1;
    }
    while (in_parent >= 0 || out_parent >= 0 || err_parent >= 0) {
        std::vector<pollfd> watch;
        if (in_parent >= 0) {
            watch.push_back({in_parent, POLLOUT, 0});
        }
        if (out_parent >= 0) {
            watch.push_back({out_parent, POLLIN, 0});
        }
        // This may be -1 once standard error has ended; poll skips negative descriptors and leaves
        // their revents 0.
        watch.push_back({err_parent, POLLIN, 0});
        // The guard limits each wait, not the whole run, so a slow program that keeps writing is
        // not stopped.
        if (::poll(watch.data(), watch.size(), guard_ms) <= 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw std::runtime_error("the program hung");
        }
        for (const pollfd& p : watch) {
            // A hang-up sets revents without being asked for, so a closed pipe also gets to the
            // read below, which returns 0.
            if (p.revents == 0) {
                continue;
            }
            if (p.fd == in_parent) {
                const std::size_t step =
                    in == input_kind::pipe_byte_by_byte ? 1 : input.size() - fed;
                const ssize_t put = ::write(in_parent, input.data() + fed, step);
                fed += put > 0 ? static_cast<std::size_t>(put) : 0;
                // Closing the write end is what gives the program its end of input.
                if (put < 0 || fed == input.size()) {
                    ::close(in_parent);
                    in_parent = -1;
                } else if (in == input_kind::pipe_byte_by_byte) {
                    ::usleep(2000); // let the program take each byte on its own
                }
                continue;
            }
            char chunk[65536];
            // Small reads with a pause after each let a fast writer fill the pipe.
            const std::size_t want = how.drain_slowly && p.fd == out_parent ? 512 : sizeof chunk;
            const ssize_t got = ::read(p.fd, chunk, want);
            if (got <= 0) {
                ::close(p.fd);
                (p.fd == out_parent ? out_parent : err_parent) = -1;
                continue;
            }
            std::string& into = p.fd == out_parent ? result.out : result.err;
            into.append(chunk, static_cast<std::size_t>(got));
            if (p.fd != out_parent) {
                continue;
            }
            // With its reader gone, the program's next write raises SIGPIPE, which the child has
            // set back to its default.
            if (how.leave_early) {
                ::close(out_parent);
                out_parent = -1;
            } else if (how.drain_slowly) {
                ::usleep(50);
            } else if (how.stop_and_continue && !stopped && result.out.size() > 100000) {
                ::kill(pid, SIGSTOP);
                ::usleep(100000);
                ::kill(pid, SIGCONT);
                stopped = true;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_status = decode(status, result);
    // The output file is read only now, when the program has exited and its writes are done.
    if (!out_path.empty()) {
        result.out = read_file(out_path);
        ::unlink(out_path.c_str());
    }
    if (!in_path.empty()) {
        ::unlink(in_path.c_str());
    }
    return result;
}

// Starts from a raw mode and turns on line handling for each direction by itself. Cooked input
// turns Enter's \r into \n, arrives by lines and makes Ctrl-C a signal; cooked output turns \n
// into \r\n. Echo is off in every mode, so what is on the screen came from the program.
terminal open_terminal(const std::vector<std::string>& command, bool raw_output, bool raw_input) {
    termios mode{};
    ::cfmakeraw(&mode);
    if (!raw_input) {
        mode.c_iflag = ICRNL;
        mode.c_lflag = ICANON | ISIG;
    }
    if (!raw_output) {
        mode.c_oflag = OPOST | ONLCR;
    }
    mode.c_cc[VEOF] = 4;
    mode.c_cc[VINTR] = 3;
    // With 0 here, a raw read would return at once with nothing, which looks like the end of
    // input.
    mode.c_cc[VMIN] = 1;
    winsize size{24, 80, 0, 0};
    terminal t;
    t.pid = ::forkpty(&t.master, nullptr, &mode, &size);
    if (t.pid < 0) {
        fail("forkpty");
    }
    if (t.pid == 0) {
        exec(command);
    }
    return t;
}

namespace {

// One read from the terminal; false at its end or when the guard runs out.
bool read_some(terminal& t) {
    pollfd p{t.master, POLLIN, 0};
    if (::poll(&p, 1, guard_ms) <= 0) {
        return false;
    }
    char chunk[65536];
    const ssize_t got = ::read(t.master, chunk, sizeof chunk);
    // Linux reports the end of a terminal whose program has gone as an error, not as 0, so both
    // count as the end.
    if (got <= 0) {
        return false;
    }
    t.screen.append(chunk, static_cast<std::size_t>(got));
    return true;
}

} // namespace

// Searches all the text gathered so far, so a match split between two reads is found. A `from`
// past earlier output keeps an old copy of the text from matching.
bool wait_for(terminal& t, const std::string& text, std::size_t from) {
    return wait_until(
        t, [&](const std::string& screen) { return screen.find(text, from) != std::string::npos; });
}

// The condition is tried before the first read, so one that holds already does not wait for more
// output.
bool wait_until(terminal& t, const std::function<bool(const std::string& screen)>& done) {
    while (!done(t.screen)) {
        if (!read_some(t)) {
            return false;
        }
    }
    return true;
}

// True if nothing came for quiet_ms and the program is still running; waitpid gives 0 for a child
// that has not ended.
bool is_waiting(terminal& t, int quiet_ms) {
    pollfd p{t.master, POLLIN, 0};
    if (::poll(&p, 1, quiet_ms) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(t.pid, &status, WNOHANG) == 0;
}

void type(terminal& t, const std::string& keys) {
    if (::write(t.master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        fail("write to terminal");
    }
}

// Drains the screen first, so the program is not held up writing its last output.
int finish(terminal& t) {
    while (read_some(t)) {
    }
    ::close(t.master);
    int status = 0;
    // The terminal can close a moment before the process has ended, so it gets 100 ms more before
    // it is killed. A killed program gives -1.
    if (::waitpid(t.pid, &status, WNOHANG) == 0) {
        ::usleep(100000);
        if (::waitpid(t.pid, &status, WNOHANG) == 0) {
            ::kill(t.pid, SIGKILL); // still waiting for input: a hang
            ::waitpid(t.pid, &status, 0);
        }
    }
    outcome ignored;
    return decode(status, ignored);
}

} // namespace process
