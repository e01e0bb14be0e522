/* SPDX-License-Identifier: MIT */
/* What a csmith program takes from <string.h>; libc.cpp defines it. */
#pragma once
#include <stddef.h>
void* memcpy(void* to, const void* from, size_t size);
void* memmove(void* to, const void* from, size_t size);
void* memset(void* to, int value, size_t size);
int strcmp(const char* a, const char* b);
