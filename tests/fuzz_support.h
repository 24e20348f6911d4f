// SPDX-License-Identifier: GPL-3.0-or-later
// What the libFuzzer targets share: a check that aborts (libFuzzer keeps the input that did
// it) and the numeric target types of line input and the data reader.
#pragma once

#include "input/field_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline void fuzz_require(bool ok, const char* target, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}

// Every numeric type; line input also takes inp_type_string.
inline constexpr uint32_t fuzz_numeric_types[] = {
    inp_type_single, inp_type_double, inp_type_extended, inp_type_int8,
    inp_type_int16,  inp_type_int32,  inp_type_int64,    inp_type_uint8,
    inp_type_uint16, inp_type_uint32, inp_type_uint64,
};
inline constexpr int fuzz_numeric_type_count =
    sizeof fuzz_numeric_types / sizeof fuzz_numeric_types[0];
