// SPDX-License-Identifier: MIT
// The services on Windows, through kernel32 alone: no C run-time, so that
// boam.exe is one file that runs on any 64-bit Windows as it is.
#include "platform/platform.h"

#include "platform/windows/console.h"

#include <windows.h>

namespace platform {
namespace {

DWORD first_write_error = ERROR_SUCCESS;

// The program's handles 0, 1 and 2 are the process's standard handles.
HANDLE system_handle(handle h) {
    static constexpr DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    return ::GetStdHandle(standard[h]);
}

void remember_failure(handle h, DWORD error) {
    if (h == standard_output && first_write_error == ERROR_SUCCESS) {
        first_write_error = error;
    }
}

// Every byte, or a remembered failure. A write call that succeeds with
// nothing written is a full disk.
bool write_all(handle h, const unsigned char* bytes, int size) {
    HANDLE to = system_handle(h);
    while (size > 0) {
        DWORD put = 0;
        if (::WriteFile(to, bytes, static_cast<DWORD>(size), &put, nullptr) == FALSE) {
            remember_failure(h, ::GetLastError());
            return false;
        }
        if (put == 0) {
            remember_failure(h, ERROR_HANDLE_DISK_FULL);
            return false;
        }
        bytes += put;
        size -= static_cast<int>(put);
    }
    return true;
}

} // namespace

bool is_character_device(handle h) {
    // A console, NUL or a serial port; a disk file or a pipe is a file.
    return ::GetFileType(system_handle(h)) == FILE_TYPE_CHAR;
}

int read(handle h, unsigned char* bytes, int size) {
    // A console hands over one line, echoed and ending in CR LF. A broken
    // pipe or a handle that cannot be read is the end of the input.
    DWORD got = 0;
    if (::ReadFile(system_handle(h), bytes, static_cast<DWORD>(size), &got, nullptr) == FALSE) {
        return 0;
    }
    return static_cast<int>(got);
}

bool write(handle h, const unsigned char* bytes, int size) {
    if (h == standard_output && console::is_open()) {
        if (!console::show(bytes, size)) {
            remember_failure(h, ::GetLastError());
            return false;
        }
        return true;
    }
    return write_all(h, bytes, size);
}

void write_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    write(standard_output, &byte, 1);
}

void write_dollar_text(const char* text) {
    const char* end = text;
    while (*end != '$') {
        ++end;
    }
    write(standard_output, reinterpret_cast<const unsigned char*>(text),
          static_cast<int>(end - text));
}

const char* write_error_text() {
    if (first_write_error == ERROR_SUCCESS) {
        return nullptr;
    }
    // ": " and the system's own text for the failure, its line end dropped;
    // where the system has no text, the line ends after "output".
    static char text[256] = ": ";
    constexpr DWORD prefix = 2;
    const DWORD got =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                         first_write_error, 0, text + prefix, sizeof text - prefix - 3, nullptr);
    DWORD length = got == 0 ? 0 : prefix + got;
    while (length > prefix && (text[length - 1] == '\r' || text[length - 1] == '\n')) {
        --length;
    }
    text[length++] = '\r';
    text[length++] = '\n';
    text[length] = '\0';
    return text;
}

void exit_process(int status) {
    console::keep_open_until_a_key();
    ::ExitProcess(static_cast<UINT>(status));
}

} // namespace platform
