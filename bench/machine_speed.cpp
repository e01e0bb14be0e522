// SPDX-License-Identifier: MIT
// Instructions per second of the machine's processor, natively: the loop of
// machine_loop.h, timed from its load to its end.
#include "machine_loop.h"

#include "machine/dos/dos.h"

#include <chrono>
#include <cstdio>

namespace {
machine::dos::machine the_machine;
}

int main() {
    using namespace machine;
    const dos::device handles[3] = {dos::device::null, dos::device::null, dos::device::null};
    if (!dos::load(the_machine, cpu::model::i386, machine_loop, sizeof machine_loop, nullptr, 0,
                   handles, dos::host{})) {
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    while (dos::run(the_machine, 1u << 24) == dos::status::running) {
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (the_machine.state != dos::status::ended) {
        std::puts("the loop did not end");
        return 1;
    }
    std::printf("native: %llu instructions in %.3f s, %.1f million a second\n",
                static_cast<unsigned long long>(the_machine.executed), took.count(),
                static_cast<double>(the_machine.executed) / took.count() / 1e6);
}
