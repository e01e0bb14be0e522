/* SPDX-License-Identifier: MIT */
/* What a csmith program takes from <stdio.h>; libc.cpp defines it. */
#pragma once
int printf(const char* format, ...);
