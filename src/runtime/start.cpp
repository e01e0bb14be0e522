// SPDX-License-Identifier: MIT
// Start-up and exit of the process.
#include "boam/boam.h"
#include "runtime/runtime.h"

namespace runtime {
namespace {

void write_text(platform::handle h, const char* text) {
    int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    platform::write(h, reinterpret_cast<const unsigned char*>(text), length);
}

} // namespace

void start() {
    open_standard_streams();
    // The program's value is the report's character count. The status says
    // instead whether every byte of output arrived.
    boam::main();
    write_out(standard_out);
    if (const char* reason = platform::write_error_text()) {
        write_text(platform::standard_error, "boam: write error on standard output");
        write_text(platform::standard_error, reason);
        platform::exit_process(1);
    }
    platform::exit_process(0);
}

} // namespace runtime
