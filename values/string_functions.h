// SPDX-License-Identifier: GPL-3.0-or-later
// Substrings and equality tests of runtime strings. The substring functions never fail: their
// counts and positions are clamped. A disposable temporary argument is cut in place; any other
// argument stays untouched and the result is a new temporary (or the argument itself when the
// result is all of it).
#pragma once

#include "values/rt_string.h"

#include <cstdint>

// The first n characters of s.
RtString* rts_left(RtString* s, int32_t n);
// The last n characters of s.
RtString* rts_right(RtString* s, int32_t n);
// length characters from position start (counted from 1); without a length (length_given 0),
// everything from start to the end.
RtString* rts_mid(RtString* s, int32_t start, int32_t length, int length_given);

// -1 when a and b have the same length and bytes, else 0. Neither argument is released.
int32_t rts_equal(RtString* a, RtString* b);
// 0 when a and b have the same length and bytes, else -1.
int32_t rts_not_equal(RtString* a, RtString* b);
