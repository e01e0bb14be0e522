// SPDX-License-Identifier: MIT
#include "departures.h"

#include "operands.h"

#include <cstdint>

namespace cputest {
namespace {

bool starts_with(const char* s, const char* prefix) {
    while (*prefix != '\0') {
        if (*s++ != *prefix++) {
            return false;
        }
    }
    return true;
}

std::int64_t signed_value(u32 v, unsigned size) {
    const std::int64_t value = v & size_mask(size);
    return (v & sign_bit(size)) != 0 ? value - (std::int64_t{1} << size) : value;
}

} // namespace

unsigned departures(const form& f, const registers& in) {
    // Two- and three-operand IMUL whose whole product is exactly the most
    // negative or the largest positive value: it fits, CF and OF are clear;
    // DOSBox sets them (it tests the product against bounds it excludes).
    if (f.rule == RULE_PRODUCT) {
        const u32 a = (f.reads & R_EAX) != 0 ? in.r[eax] : f.immediate;
        const std::int64_t product = signed_value(a, f.size) * signed_value(in.r[ebx], f.size);
        const std::int64_t largest = (std::int64_t{1} << (f.size - 1)) - 1;
        return product == largest || product == -largest - 1 ? departs_dosbox : 0;
    }
    // SHLD of a word by 1: OF is whether the destination's sign changed;
    // DOSBox and DOSBox-X compare the result's sign with the source's, so
    // they differ where the destination and the source differ in sign.
    if (starts_with(f.name, "shld16")) {
        const u32 count = (f.vals == V_IMM ? f.count : in.r[ecx]) & 31;
        const u32 signs = (in.r[eax] ^ in.r[ebx]) & 0x8000;
        return count == 1 && signs != 0 ? departs_dosbox | departs_dosbox_x : 0;
    }
    // POPFD of a value with AC (bit 18) set: an 80386 has no AC, it stays
    // clear; DOSBox as a 386 keeps it.
    if (starts_with(f.name, "popfd") && (in.r[ebx] & 0x40000) != 0) {
        return departs_dosbox;
    }
    return 0;
}

} // namespace cputest
