// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: random fields for the field checker of every numeric type. Besides the
// sanitizers it checks that a valid floating-point field is finite and that a valid
// single-precision field is the value its text converts to.
//
// Input: the first byte picks the type, the rest is the field.
#include "input/field_check.h"
#include "tests/fuzz_support.h"

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint32_t type = fuzz_numeric_types[data[0] % fuzz_numeric_type_count];
    ++data;
    --size;
    const FieldCheck r = inp_check_field(data, static_cast<int32_t>(size), type);
    if (!r.valid || !(type & inp_type_float)) return 0;
    fuzz_require(std::isfinite(r.real), "fuzz_field_check", "valid floating field not finite");
    if (type == inp_type_single && size > 0 && data[0] != '&') {
        const std::string text(reinterpret_cast<const char*>(data), size);
        fuzz_require(r.real == std::strtof(text.c_str(), nullptr), "fuzz_field_check",
                     "single field value");
    }
    return 0;
}
