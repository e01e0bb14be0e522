// SPDX-License-Identifier: MIT
// The host's process entry: the console first, then the run-time.
#include "platform/posix/console.h"
#include "runtime/runtime.h"

int main() {
    platform::console::open();
    runtime::start();
}
