/* SPDX-License-Identifier: MIT */
/* csmith's header declares floating-point helpers that the programs, made
   without floats, never call; they need the names only. */
#pragma once
float fabsf(float value);
double fabs(double value);
