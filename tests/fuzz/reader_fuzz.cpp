// SPDX-License-Identifier: MIT
// Arbitrary bytes, split arbitrarily into refills, through the input side of
// the run-time exactly as the dialogue uses it: discard, read "%d", discard,
// read "%d". Both stored values and the reader's position afterwards must
// match an independent model that works on the whole input as one string.
//
// Input: byte 0 holds flags (bit 0: standard input is a console; bit 1: a
// console may also see end of input, Ctrl-D, between lines), byte 1 seeds
// the sizes of the pieces each read hands over, the rest is the input.
#include "../fake_platform.h"

#include "runtime/runtime.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t buffer = 512;

// The pieces successive reads hand over: a file's reader joins them again;
// a console takes one per refill (at most a buffer's worth).
std::vector<std::string> split(const std::string& input, unsigned seed, bool device, bool ctrl_d) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at < input.size()) {
        seed = seed * 1103515245u + 12345u;
        if (device && ctrl_d && (seed >> 16) % 13 == 0) {
            pieces.emplace_back(); // a read that returns nothing
            continue;
        }
        const std::size_t size = 1 + (seed >> 16) % 700;
        pieces.push_back(input.substr(at, size));
        at += size;
    }
    return pieces;
}

// The model. The text the reader can see, as one string, and where each of
// the reader's buffers ends in it.
struct model_input {
    std::string text;
    std::vector<std::size_t> buffer_ends;
};

model_input model_text(const std::vector<std::string>& pieces, bool device) {
    // What each refill takes from the system, raw.
    std::vector<std::string> refills;
    if (device) {
        for (const std::string& piece : pieces) {
            if (piece.empty()) {
                refills.emplace_back();
                break; // end of input for good
            }
            for (std::size_t at = 0; at < piece.size(); at += buffer) {
                refills.push_back(piece.substr(at, buffer));
            }
        }
    } else {
        std::string all;
        for (const std::string& piece : pieces) {
            all += piece;
        }
        for (std::size_t at = 0; at < all.size(); at += buffer) {
            refills.push_back(all.substr(at, buffer));
        }
    }
    model_input m;
    for (const std::string& raw : refills) {
        if (raw.empty()) {
            break;
        }
        const std::size_t stop = raw.find('\x1A');
        for (const char c : raw.substr(0, stop)) {
            if (c != '\r') {
                m.text += c;
            }
        }
        m.buffer_ends.push_back(m.text.size());
        if (stop != std::string::npos) {
            break;
        }
    }
    return m;
}

struct model_reader {
    const model_input& in;
    bool device;
    std::size_t pos = 0;
    bool handed_out = false; // a byte was handed out since the last discard
    std::size_t last = 0;    // the last byte handed out
    bool put_back = false;

    std::size_t end_of_buffer_holding(std::size_t i) const {
        for (const std::size_t end : in.buffer_ends) {
            if (end > i) {
                return end;
            }
        }
        return in.text.size();
    }

    void discard() {
        if (!handed_out || pos >= in.text.size()) {
            handed_out = false;
            return;
        }
        const std::size_t end = end_of_buffer_holding(last);
        if (device || (put_back && last + 1 == end)) {
            pos = end;
        }
        handed_out = false;
        put_back = false;
    }

    static bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    void stop_at(std::size_t i) {
        // The byte at i ends the number and goes back, or the text has ended.
        pos = i;
        put_back = i < in.text.size();
        if (put_back) {
            handed_out = true;
            last = i;
        }
    }

    void read(std::int16_t& target) {
        const std::string& t = in.text;
        std::size_t i = pos;
        while (i < t.size() && space(t[i])) {
            ++i;
        }
        if (i > pos) {
            handed_out = true;
            last = i - 1;
        }
        if (i == t.size()) {
            pos = i;
            return;
        }
        const bool negative = t[i] == '-';
        if (t[i] == '-' || t[i] == '+') {
            handed_out = true;
            last = i;
            ++i;
        }
        std::size_t end = i;
        while (end < t.size() && digit(t[end])) {
            ++end;
        }
        if (end == i) {
            stop_at(i);
            return;
        }
        // The value of ever longer prefixes of the digits, in 64 bits.
        std::uint64_t value = 0;
        for (std::size_t k = i; k < end; ++k) {
            value = value * 10 + static_cast<std::uint64_t>(t[k] - '0');
            if (value > 0xFFFFFFFFull) {
                target = negative ? 0 : -1;
                pos = k + 1;
                handed_out = true;
                last = k;
                put_back = false;
                return;
            }
        }
        const std::uint64_t stored = negative ? (0x100000000ull - value) : value;
        target = static_cast<std::int16_t>(static_cast<std::uint16_t>(stored & 0xFFFF));
        stop_at(end);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool device = (data[0] & 1) != 0;
    const bool ctrl_d = (data[0] & 2) != 0;
    const std::string input(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::vector<std::string> pieces = split(input, data[1], device, ctrl_d);

    fake::reset(device, true);
    fake::input.reads.assign(pieces.begin(), pieces.end());
    std::int16_t number = 0;
    std::int16_t count = 0;
    runtime::discard_pending(runtime::standard_in);
    runtime::scan_decimal(runtime::standard_in, number);
    runtime::discard_pending(runtime::standard_in);
    runtime::scan_decimal(runtime::standard_in, count);
    const int next = runtime::get_byte(runtime::standard_in);

    const model_input m = model_text(pieces, device);
    model_reader model{m, device};
    std::int16_t model_number = 0;
    std::int16_t model_count = 0;
    model.discard();
    model.read(model_number);
    model.discard();
    model.read(model_count);
    const int model_next = model.pos < m.text.size() ? static_cast<unsigned char>(m.text[model.pos])
                                                     : runtime::end_of_input;

    if (number != model_number || count != model_count || next != model_next) {
        std::abort();
    }
    return 0;
}
