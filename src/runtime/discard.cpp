// SPDX-License-Identifier: MIT
// Discarding pending input before a question is asked.
#include "runtime/runtime.h"

namespace runtime {

void discard_pending(stream& in) {
    // A console's buffer holds the rest of the line the previous answer came
    // from: all of it goes. A file's buffer holds input still to come, which
    // stays, except a byte put back as the very last one the buffer holds.
    const bool last_put_back = in.put_back && in.read_pos == in.read_end - 1;
    if (in.device || last_put_back) {
        in.read_pos = in.read_end;
    }
    in.put_back = false;
}

} // namespace runtime
