// SPDX-License-Identifier: MIT
// Instructions per slogan line of a DOS program on the machine as a given
// model: the machine's instruction count for the answers 0 and 0, and for 0
// and 4000, standard input a file and standard output NUL; the growth
// between the two, per line. The count does not move from run to run, as a
// time does.
//
//   com_instructions 8086|80186|286|386 PROGRAM.COM
#include "machine/dos/dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace machine;

dos::machine the_machine;

// The answers the program reads on handle 0, a file.
std::string answers;
std::size_t answered = 0;

int read_answers(int, u8* bytes, int size, u16*) {
    const std::size_t n = std::min(answers.size() - answered, static_cast<std::size_t>(size));
    std::memcpy(bytes, answers.data() + answered, n);
    answered += n;
    return static_cast<int>(n);
}

int write_nothing(int, const u8*, int size, u16*) {
    return size;
}

// The instructions of one run to its end, or 0 if it did not end with
// ERRORLEVEL 0.
unsigned long long instructions(cpu::model kind, const std::string& program, int count) {
    answers = "0\r\n" + std::to_string(count) + "\r\n";
    answered = 0;
    const dos::device handles[3] = {dos::device::file, dos::device::null, dos::device::null};
    const dos::host files{read_answers, write_nothing, nullptr};
    if (!dos::load(the_machine, kind, reinterpret_cast<const u8*>(program.data()),
                   static_cast<u32>(program.size()), nullptr, 0, handles, files)) {
        return 0;
    }
    // A ring of the bell ends a run early; a run that never ends is stopped.
    dos::status state = dos::status::running;
    while (state == dos::status::running && the_machine.executed < 4'000'000'000ULL) {
        state = dos::run(the_machine, 1U << 24);
    }
    if (state != dos::status::ended || the_machine.errorlevel != 0) {
        return 0;
    }
    return the_machine.instructions;
}

} // namespace

int main(int argc, char** argv) {
    const struct {
        const char* name;
        cpu::model kind;
    } models[] = {{"8086", cpu::model::i8086},
                  {"80186", cpu::model::i80186},
                  {"286", cpu::model::i286},
                  {"386", cpu::model::i386}};
    if (argc != 3) {
        (void)std::fputs("usage: com_instructions 8086|80186|286|386 PROGRAM.COM\n", stderr);
        return 2;
    }
    const auto* model = std::find_if(std::begin(models), std::end(models), [&](const auto& m) {
        return std::strcmp(m.name, argv[1]) == 0;
    });
    std::ifstream file(argv[2], std::ios::binary);
    if (model == std::end(models) || !file) {
        (void)std::fprintf(stderr, "com_instructions: no model %s or no program %s\n", argv[1],
                           argv[2]);
        return 2;
    }
    const std::string program{std::istreambuf_iterator<char>(file), {}};
    constexpr int lines = 4000;
    const unsigned long long none = instructions(model->kind, program, 0);
    const unsigned long long many = instructions(model->kind, program, lines);
    if (none == 0 || many == 0) {
        (void)std::fprintf(stderr, "com_instructions: %s did not end with ERRORLEVEL 0 on the %s\n",
                           argv[2], argv[1]);
        return 1;
    }
    std::printf("%.1f\n", static_cast<double>(many - none) / lines);
}
