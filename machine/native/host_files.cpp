// SPDX-License-Identifier: MIT
#include "machine/native/host_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace machine::native {

dos::device device_of_handle(int handle) {
    struct stat about {};
    if (::fstat(handle, &about) != 0) {
        return dos::device::closed;
    }
    if (::isatty(handle) != 0) {
        return dos::device::console;
    }
    struct stat null_device {};
    if (S_ISCHR(about.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
        about.st_rdev == null_device.st_rdev) {
        return dos::device::null;
    }
    return dos::device::file;
}

// A DOS file hands over all that is asked until it ends, so a pipe's
// pieces are joined.
int read_file(int handle, u8* bytes, int size, u16* error) {
    int done = 0;
    while (done < size) {
        const ssize_t got = ::read(handle, bytes + done, static_cast<size_t>(size - done));
        if (got > 0) {
            done += static_cast<int>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            if (done > 0) {
                break;
            }
            *error = errno == EBADF ? dos::invalid_handle : dos::read_fault;
            return -1;
        }
    }
    return done;
}

// A disk that fills, or a file that may grow no more, takes what it can:
// DOS tells that as a short count, and any other failure as an error.
int write_file(int handle, const u8* bytes, int size, u16* error) {
    int done = 0;
    while (done < size) {
        const ssize_t put = ::write(handle, bytes + done, static_cast<size_t>(size - done));
        if (put > 0) {
            done += static_cast<int>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT || done > 0) {
            break;
        }
        *error = errno == EBADF                      ? dos::invalid_handle
                 : errno == EACCES || errno == EPERM ? dos::access_denied
                                                     : dos::write_fault;
        return -1;
    }
    return done;
}

} // namespace machine::native
