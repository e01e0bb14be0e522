// SPDX-License-Identifier: MIT
// The machine's integer types. The machine builds both for the host and,
// freestanding with no C library, for wasm32, so it takes its types from the
// compiler rather than from a header.
#pragma once

namespace machine {

using u8 = __UINT8_TYPE__;
using u16 = __UINT16_TYPE__;
using u32 = __UINT32_TYPE__;
using u64 = __UINT64_TYPE__;
using i8 = __INT8_TYPE__;
using i16 = __INT16_TYPE__;
using i32 = __INT32_TYPE__;
using i64 = __INT64_TYPE__;

} // namespace machine
