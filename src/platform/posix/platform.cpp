// SPDX-License-Identifier: MIT
// The services on a POSIX host.
#include "platform/platform.h"

#include "platform/posix/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int first_write_errno = 0;

// A non-blocking handle that is not ready yet: wait for it rather than
// lose or spin on the bytes.
void wait_until_ready(handle h, short events) {
    pollfd ready{h, events, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

// The rest of a write that one call did not finish: a short write, a handle
// not ready yet, a signal, or a failure, which is remembered.
[[gnu::noinline]] bool write_rest(handle h, const unsigned char* bytes, int size, ssize_t put) {
    for (;;) {
        if (put > 0) {
            bytes += put;
            size -= static_cast<int>(put);
            if (size == 0) {
                return true;
            }
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait_until_ready(h, POLLOUT);
        } else if (put == 0 || errno != EINTR) {
            if (h == standard_output && first_write_errno == 0) {
                first_write_errno = put == 0 ? EIO : errno;
            }
            return false;
        }
        put = ::write(h, bytes, static_cast<std::size_t>(size));
    }
}

// Every byte, whatever the handle makes of it, or a remembered failure.
// Nearly every write is taken whole by its one call; a 65,535-line run makes
// that call once per slogan line, so nothing else stands in its way.
inline bool write_all(handle h, const unsigned char* bytes, int size) {
    const ssize_t put = ::write(h, bytes, static_cast<std::size_t>(size));
    return put == size || write_rest(h, bytes, size, put);
}

// At a terminal the bytes go out as the terminal spells them, still one write
// call for each call here: the run-time and the direct services never hand
// over more than the console's buffer holds.
[[gnu::noinline]] bool write_shown(const unsigned char* bytes, int size) {
    static unsigned char shown[8192];
    do {
        const int length = console::show(bytes, size, shown, sizeof shown);
        if (!write_all(standard_output, shown, length)) {
            return false;
        }
    } while (size > 0);
    return true;
}

} // namespace

bool is_character_device(handle h) {
    struct stat status {};
    return ::fstat(h, &status) == 0 && S_ISCHR(status.st_mode);
}

int read(handle h, unsigned char* bytes, int size) {
    for (;;) {
        const ssize_t got = ::read(h, bytes, static_cast<std::size_t>(size));
        if (got >= 0) {
            return static_cast<int>(got);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_until_ready(h, POLLIN);
        } else if (errno != EINTR) {
            return 0;
        }
    }
}

bool write(handle h, const unsigned char* bytes, int size) {
    if (h == standard_output && console::is_open()) {
        return write_shown(bytes, size);
    }
    return write_all(h, bytes, size);
}

void write_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    write(standard_output, &byte, 1);
}

void write_dollar_text(const char* text) {
    const char* end = std::strchr(text, '$');
    write(standard_output, reinterpret_cast<const unsigned char*>(text),
          static_cast<int>(end - text));
}

const char* write_error_text() {
    if (first_write_errno == 0) {
        return nullptr;
    }
    static char text[128];
    (void)std::snprintf(text, sizeof text, ": %s\n", std::strerror(first_write_errno));
    return text;
}

void exit_process(int status) {
    ::_exit(status);
}

} // namespace platform
