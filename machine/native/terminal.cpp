// SPDX-License-Identifier: MIT
#include "machine/native/terminal.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

namespace machine::native::terminal {
namespace {

int keys_from = -1;
int shows_on = -1;
termios as_it_was{};
bool changed = false;
termios output_as_it_was{};
bool output_changed = false;
// Null where the host has no such converter.
iconv_t to_terminal = nullptr;
iconv_t from_terminal = nullptr;
iconv_t glyphs_to_terminal = nullptr;

// The glyphs that code page 437 draws for the control bytes, 00h to 1Fh,
// in UTF-8; the screen draws 00h blank.
constexpr const char* control_glyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                            "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                            "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* delete_glyph = "⌂";

char gathered[4096];
std::size_t gathered_size = 0;

// A character of the terminal's set, byte by byte, until it is whole.
char pending[8];
std::size_t pending_size = 0;

// iconv_open tells a failure as the converter (iconv_t)-1.
iconv_t converter(const char* to, const char* from) {
    iconv_t opened = ::iconv_open(to, from);
    return reinterpret_cast<std::intptr_t>(opened) == -1 ? nullptr : opened;
}

void put_back_terminal(int /*signal*/) {
    close();
    ::_exit(130);
}

void gather(const char* bytes, std::size_t size) {
    if (gathered_size + size > sizeof gathered) {
        flush();
    }
    for (std::size_t i = 0; i < size; ++i) {
        gathered[gathered_size++] = bytes[i];
    }
}

// A byte of the terminal's set: below 80h it is a key of its own, above it
// is part of a character that becomes a key of the code page when it is
// whole and the code page has it.
void take_byte(keys::queue& q, u8 byte) {
    if (byte < 0x80 && pending_size == 0) {
        // Backspace comes as DEL from most terminals.
        const u8 c = byte == 0x7F ? 0x08 : byte;
        keys::put(q, keys::from_character(c));
        return;
    }
    if (from_terminal == nullptr || pending_size == sizeof pending) {
        pending_size = 0;
        return;
    }
    pending[pending_size++] = static_cast<char>(byte);
    char* in = pending;
    std::size_t in_left = pending_size;
    char out[4];
    char* to = out;
    std::size_t out_left = sizeof out;
    if (::iconv(from_terminal, &in, &in_left, &to, &out_left) != static_cast<std::size_t>(-1)) {
        if (to == out + 1) {
            keys::put(q, keys::from_character(static_cast<u8>(out[0])));
        }
        pending_size = 0;
    } else if (errno != EINVAL) {
        pending_size = 0; // no such character on the screen
    }
    (void)::iconv(from_terminal, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

void open(int input, int output) {
    keys_from = input;
    shows_on = output;
    (void)std::setlocale(LC_CTYPE, "");
    to_terminal = converter(::nl_langinfo(CODESET), "CP437");
    from_terminal = converter("CP437", ::nl_langinfo(CODESET));
    glyphs_to_terminal = converter(::nl_langinfo(CODESET), "UTF-8");
    if (input >= 0 && ::tcgetattr(input, &as_it_was) == 0) {
        termios raw = as_it_was;
        // Every key as typed: DOS echoes and edits the line itself, and
        // Ctrl-C and Ctrl-Z are keys to it.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        changed = ::tcsetattr(input, TCSAFLUSH, &raw) == 0;
    }
    // A line feed moves the cursor down alone, as the teletype does; DOS's
    // console puts its own carriage return before it where it needs one.
    // Taken after the input's, so that when the two are one terminal the
    // input's restores the state of before.
    if (output >= 0 && ::tcgetattr(output, &output_as_it_was) == 0) {
        termios plain = output_as_it_was;
        plain.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        output_changed = ::tcsetattr(output, TCSADRAIN, &plain) == 0;
    }
    if (changed || output_changed) {
        // SIG_ERR comes only for a signal that does not exist: these do.
        (void)std::signal(SIGTERM, put_back_terminal);
        (void)std::signal(SIGHUP, put_back_terminal);
    }
}

void close() {
    flush();
    if (output_changed) {
        ::tcsetattr(shows_on, TCSADRAIN, &output_as_it_was);
        output_changed = false;
    }
    if (changed) {
        ::tcsetattr(keys_from, TCSAFLUSH, &as_it_was);
        changed = false;
    }
}

bool take_keys(keys::queue& q) {
    flush();
    u8 bytes[256];
    for (;;) {
        const ssize_t got = ::read(keys_from, bytes, sizeof bytes);
        if (got > 0) {
            for (ssize_t i = 0; i < got; ++i) {
                take_byte(q, bytes[i]);
            }
            return true;
        }
        if (got == 0 || errno != EINTR) {
            return false;
        }
    }
}

// What the screen shows, spelt in the terminal's set, and never a control
// sequence of the terminal's: the bytes that the teletype acts on (BEL,
// BS, CR and LF; a TAB comes as blanks) go as they are, every other byte
// as the glyph the screen draws for it, or '?' where the terminal's set
// has none.
void show(u8 byte) {
    if (shows_on < 0) {
        return;
    }
    char c = static_cast<char>(byte);
    if (byte == 0x07 || byte == 0x08 || byte == '\r' || byte == '\n' ||
        (byte >= 0x20 && byte < 0x7F)) {
        gather(&c, 1);
        return;
    }
    const char* glyph = byte < 0x20 ? control_glyphs[byte] : delete_glyph;
    iconv_t spelling = glyphs_to_terminal;
    char* in = const_cast<char*>(glyph);
    std::size_t in_left = std::strlen(glyph);
    if (byte >= 0x80) {
        spelling = to_terminal;
        in = &c;
        in_left = 1;
    }
    char spelt[16];
    char* out = spelt;
    std::size_t out_left = sizeof spelt;
    if (spelling != nullptr &&
        ::iconv(spelling, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) &&
        in_left == 0) {
        gather(spelt, static_cast<std::size_t>(out - spelt));
    } else {
        gather("?", 1);
    }
    if (spelling != nullptr) {
        (void)::iconv(spelling, nullptr, nullptr, nullptr, nullptr);
    }
}

void flush() {
    std::size_t done = 0;
    while (shows_on >= 0 && done < gathered_size) {
        const ssize_t put = ::write(shows_on, gathered + done, gathered_size - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    gathered_size = 0;
}

} // namespace machine::native::terminal
