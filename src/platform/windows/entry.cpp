// SPDX-License-Identifier: MIT
// The process entry of boam.exe. Without a C run-time nothing runs before
// this: the console first, then the run-time.
#include "platform/windows/console.h"
#include "runtime/runtime.h"

extern "C" [[noreturn]] void boam_entry() {
    platform::console::open();
    runtime::start();
}
