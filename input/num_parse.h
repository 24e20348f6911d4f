// SPDX-License-Identifier: GPL-3.0-or-later
// The lenient text-to-number function: the leading number of a text, ignoring what follows.
#pragma once

#include "values/rt_string.h"

// Reads the leading number of text (spaces and tabs skipped anywhere, &H / &O literals, an
// optional exponent with E or D). Text without a number gives 0; a hexadecimal or octal literal
// that is too long raises error 6 and gives 0. Runs even while an error is pending and does not
// release its argument.
long double num_parse(RtString* text);
