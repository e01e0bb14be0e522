// SPDX-License-Identifier: MIT
// The runs where DOSBox or DOSBox-X, as seen, departs from what the
// processor's documentation defines. Their lines are marked: "~B" where
// DOSBox departs, "~BX" where both do (or where a run would end them, and is
// made only with /A). Each comparison leaves out the lines its engine
// departs on.
#pragma once

#include "machine.h"

namespace cputest {

inline constexpr unsigned departs_dosbox = 1;
inline constexpr unsigned departs_dosbox_x = 2;

// Which engines depart on this run of the form, from its operands alone, so
// that every machine marks the same lines.
unsigned departures(const form& f, const registers& in);

} // namespace cputest
