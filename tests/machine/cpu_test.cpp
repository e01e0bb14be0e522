// SPDX-License-Identifier: MIT
#include "machine/cpu/cpu.h"

#include <gtest/gtest.h>

TEST(cpu, placeholder) { EXPECT_TRUE(true); }
