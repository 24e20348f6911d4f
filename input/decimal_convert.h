// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal text to binary floating point, rounded to nearest with ties to even, the same in every
// locale and on every platform: the C library's conversions follow the locale's decimal point,
// and some (msvcrt's) convert to long double through double.
#pragma once

// The text as strtod reads it in the C locale: leading white space, a sign, digits with one
// optional point, and an optional exponent (E or e, a sign, digits) that counts only when it
// has a digit. Anything after that is ignored; no digits at all gives 0. Too large a magnitude
// gives an infinity, too small a zero, each with the sign.
float decimal_to_single(const char* text);
double decimal_to_double(const char* text);
long double decimal_to_extended(const char* text);
