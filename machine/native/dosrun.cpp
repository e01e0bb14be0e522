// SPDX-License-Identifier: MIT
// dosrun: runs a DOS .COM program on the machine, with this process's
// standard handles as DOS's handles 0 to 2, and ends with its ERRORLEVEL.
//
//   dosrun [--cpu 8086|80186|286|386] [--limit INSTRUCTIONS] PROGRAM.COM [TAIL...]
#include "machine/dos/dos.h"
#include "machine/native/host_files.h"
#include "machine/native/terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace machine;

// A run the machine stopped ends with this status, and a message.
constexpr int stopped_status = 125;
constexpr unsigned long long default_limit = 1'000'000'000ULL;
constexpr u32 budget = 1U << 20;

dos::machine the_machine;

// A message on standard error is dosrun's last word: when that write fails
// there is nowhere left to tell it, so what fputs and fprintf return is
// let go, here and below.
int usage() {
    (void)std::fputs("usage: dosrun [--cpu 8086|80186|286|386] [--limit INSTRUCTIONS] PROGRAM.COM "
                     "[TAIL...]\n",
                     stderr);
    return 2;
}

bool model_named(const char* name, cpu::model& kind) {
    const struct {
        const char* name;
        cpu::model kind;
    } models[] = {{"8086", cpu::model::i8086}, {"80186", cpu::model::i80186},
                  {"186", cpu::model::i80186}, {"286", cpu::model::i286},
                  {"80286", cpu::model::i286}, {"386", cpu::model::i386},
                  {"80386", cpu::model::i386}};
    for (const auto& m : models) {
        if (std::strcmp(name, m.name) == 0) {
            kind = m.kind;
            return true;
        }
    }
    return false;
}

// A count of instructions: digits alone, more than zero, within 64 bits.
bool count_named(const char* text, unsigned long long& count) {
    constexpr unsigned long long most = ~0ULL;
    count = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        const auto digit = static_cast<unsigned long long>(*c - '0');
        if (count > (most - digit) / 10) {
            return false;
        }
        count = count * 10 + digit;
    }
    return count > 0;
}

// The program's bytes, read whole, a byte more than the largest .COM at
// most, so that neither a device that never ends nor a huge file holds
// dosrun. Says why on standard error and returns false when it cannot.
bool read_program(const char* path, std::string& program) {
    const int file = ::open(path, O_RDONLY);
    if (file < 0) {
        (void)std::fprintf(stderr, "dosrun: cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat about {};
    if (::fstat(file, &about) == 0 && S_ISDIR(about.st_mode)) {
        (void)::close(file);
        (void)std::fprintf(stderr, "dosrun: %s is a directory, not a .COM program\n", path);
        return false;
    }
    program.resize(dos::largest_program + 1);
    std::size_t size = 0;
    while (size < program.size()) {
        const ssize_t got = ::read(file, program.data() + size, program.size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            (void)std::fprintf(stderr, "dosrun: cannot read %s: %s\n", path, std::strerror(errno));
            (void)::close(file);
            return false;
        }
    }
    (void)::close(file);
    program.resize(size);
    if (size > dos::largest_program) {
        (void)std::fprintf(stderr,
                           "dosrun: %s is too big for a .COM program (the largest is %u bytes)\n",
                           path, dos::largest_program);
        return false;
    }
    return true;
}

int stop(const char* why, u16 segment, u16 offset) {
    native::terminal::close();
    (void)std::fprintf(stderr, "dosrun: %s at %04X:%04X\n", why, segment, offset);
    return stopped_status;
}

} // namespace

int main(int argc, char** argv) {
    cpu::model kind = cpu::model::i386;
    unsigned long long limit = default_limit;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; arg += 2) {
        if (arg + 1 >= argc) {
            return usage();
        }
        if (std::strcmp(argv[arg], "--cpu") == 0) {
            if (!model_named(argv[arg + 1], kind)) {
                return usage();
            }
        } else if (std::strcmp(argv[arg], "--limit") == 0) {
            if (!count_named(argv[arg + 1], limit)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    if (arg >= argc) {
        return usage();
    }
    std::string program;
    if (!read_program(argv[arg], program)) {
        return 2;
    }
    // The tail as COMMAND.COM passes it: a blank, then the words.
    std::string tail;
    for (int i = arg + 1; i < argc; ++i) {
        tail += ' ';
        tail += argv[i];
    }
    if (tail.size() > 126) {
        (void)std::fputs("dosrun: the command tail is longer than DOS's 126 characters\n", stderr);
        return 2;
    }

    dos::device handles[3];
    for (int h = 0; h < 3; ++h) {
        handles[h] = native::device_of_handle(h);
    }
    // The console shows on standard output's terminal, else on standard
    // error's, else on standard input's.
    constexpr int shows_on[] = {1, 2, 0};
    const int* const terminal = std::find_if(std::begin(shows_on), std::end(shows_on), [&](int h) {
        return handles[h] == dos::device::console;
    });
    const int console = terminal != std::end(shows_on) ? *terminal : -1;
    // A write to a closed pipe is an error to tell the program, not an end.
    // SIG_ERR comes only for a signal that does not exist: these do.
    (void)std::signal(SIGPIPE, SIG_IGN);
    (void)std::signal(SIGXFSZ, SIG_IGN);
    const dos::host files{native::read_file, native::write_file, native::terminal::show};
    // The program and the tail are in bounds, so it loads.
    (void)dos::load(the_machine, kind, reinterpret_cast<const u8*>(program.data()),
                    static_cast<u32>(program.size()), reinterpret_cast<const u8*>(tail.data()),
                    static_cast<u8>(tail.size()), handles, files);
    native::terminal::open(handles[0] == dos::device::console ? 0 : -1, console);

    unsigned long long ran = 0;
    for (;;) {
        const u32 step = limit - ran < budget ? static_cast<u32>(limit - ran) : budget;
        switch (dos::run(the_machine, step)) {
        case dos::status::ended:
            native::terminal::close();
            return the_machine.errorlevel;
        case dos::status::stopped:
            if (the_machine.stop == dos::stop_reason::unsupported_service) {
                char why[48]; // the text is 40 characters
                (void)std::snprintf(why, sizeof why, "unsupported service INT %02Xh function %02Xh",
                                    the_machine.stop_service >> 8, the_machine.stop_service & 0xFF);
                return stop(why, the_machine.stop_segment, the_machine.stop_offset);
            }
            return stop(dos::describe(the_machine.stop), the_machine.stop_segment,
                        the_machine.stop_offset);
        case dos::status::waiting_for_key:
            if (handles[0] != dos::device::console ||
                !native::terminal::take_keys(the_machine.keys)) {
                return stop("waiting for a key that no console can give", the_machine.stop_segment,
                            the_machine.stop_offset);
            }
            break;
        case dos::status::running:
            ran = the_machine.executed; // a ring of the bell may end a step early
            if (ran >= limit) {
                char why[64]; // 53 characters with the longest count
                (void)std::snprintf(why, sizeof why, "still running after %llu instructions", ran);
                return stop(why, the_machine.cpu.seg[cpu::cs],
                            static_cast<u16>(the_machine.cpu.ip));
            }
            break;
        }
    }
}
