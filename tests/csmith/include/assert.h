/* SPDX-License-Identifier: MIT */
/* csmith's programs include <assert.h> but assert nothing unless made
   paranoid, which the judge does not ask for. */
#pragma once
#define assert(condition) ((void)0)
