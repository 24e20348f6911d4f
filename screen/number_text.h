// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a number as printing and the string-of-number function show it: a space or a minus
// sign, the shortest form at the type's precision, no trailing zeros, no zero before the point,
// and an exponent form for very large and very small magnitudes. Results are temporaries.
#pragma once

#include "values/rt_string.h"

#include <cstdint>

// Single precision: at most 7 significant digits, exponent letter E (" 1.234568E+07").
RtString* num_to_text(float value);
// Double precision: at most 16 significant digits (15 when the 16th would be a 9), letter D.
RtString* num_to_text_double(double value);

// A space or a minus sign, then the decimal digits.
RtString* num_to_text_i64(int64_t value);
RtString* num_to_text_i32(int32_t value);
RtString* num_to_text_i16(int16_t value);
RtString* num_to_text_i8(int8_t value);
// One space, then the decimal digits.
RtString* num_to_text_u64(uint64_t value);
RtString* num_to_text_u32(uint32_t value);
RtString* num_to_text_u16(uint16_t value);
RtString* num_to_text_u8(uint8_t value);
