// SPDX-License-Identifier: MIT
// The host's standard handles as DOS sees them: a terminal is the console,
// /dev/null is NUL, anything else a file; and the reads and writes of the
// files, with the host's failures told as DOS tells them.
#pragma once

#include "machine/dos/dos.h"

namespace machine::native {

dos::device device_of_handle(int handle);

int read_file(int handle, u8* bytes, int size, u16* error);
int write_file(int handle, const u8* bytes, int size, u16* error);

} // namespace machine::native
