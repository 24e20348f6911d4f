// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: random texts for num_parse. Besides the sanitizers it checks that no text
// reads as a NaN.
//
// Input: the text.
#include "base/flags.h"
#include "errors/errors.h"
#include "input/num_parse.h"
#include "tests/fuzz_support.h"
#include "values/rt_string.h"

#include <cmath>

// The string store is made once; every input releases its temporaries.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rts_store_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t level = rts_temp_level();
    err_state().pending = 0;
    const long double n =
        num_parse(rts_from_bytes(reinterpret_cast<const char*>(data), static_cast<int32_t>(size)));
    fuzz_require(!std::isnan(n), "fuzz_num_parse", "a text read as NaN");
    err_state().pending = 0;
    rts_release_temps(level);
    return 0;
}
