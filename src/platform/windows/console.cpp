// SPDX-License-Identifier: MIT
#include "platform/windows/console.h"

#include <windows.h>

namespace platform::console {
namespace {

constexpr UINT code_page_437 = 437;

bool is_console(DWORD standard_handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(standard_handle), &mode) != FALSE;
}

} // namespace

bool converting = false;

void open() {
    converting = is_console(STD_OUTPUT_HANDLE);
}

bool show(const unsigned char* bytes, int size) {
    // Code page 437 has one UTF-16 unit for each byte, so a piece of the
    // bytes is never split inside a character. The run-time hands over at
    // most one buffer of 512 bytes at a time.
    static wchar_t shown[1024];
    constexpr int room = sizeof shown / sizeof shown[0];
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (size > 0) {
        const int piece = size < room ? size : room;
        const int units = ::MultiByteToWideChar(
            code_page_437, 0, reinterpret_cast<const char*>(bytes), piece, shown, room);
        DWORD put = 0;
        if (units == 0 ||
            ::WriteConsoleW(out, shown, static_cast<DWORD>(units), &put, nullptr) == FALSE) {
            return false;
        }
        bytes += piece;
        size -= piece;
    }
    return true;
}

void keep_open_until_a_key() {
    // From cmd, PowerShell or a terminal the console has other processes
    // too; with a handle redirected, the run is not at a console alone.
    // Whether standard output is a console was asked at start-up.
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) != 1 || !converting ||
        !is_console(STD_INPUT_HANDLE) || !is_console(STD_ERROR_HANDLE)) {
        return;
    }
    // A key counts when it goes down: the release of the Enter that ended
    // the last answer may still be waiting among the console's events.
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    INPUT_RECORD event;
    DWORD got = 0;
    while (::ReadConsoleInputW(in, &event, 1, &got) != FALSE && got == 1) {
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown != FALSE) {
            return;
        }
    }
}

} // namespace platform::console
