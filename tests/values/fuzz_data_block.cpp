// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: random data blocks read item by item as numbers of every type and as
// strings, under the sanitizers.
//
// Input: the first byte picks, read by read, a string or a number; the rest is the block.
#include "base/flags.h"
#include "errors/errors.h"
#include "tests/fuzz_support.h"
#include "values/data_block.h"
#include "values/rt_string.h"

// The string store is made once; every input frees what it made.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rts_store_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    const uint32_t level = rts_temp_level();
    const DataBlock block{reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1)};
    data_reset();
    RtString* s = rts_new(0, 0);
    for (int reads = 0; reads < 64; ++reads) {
        err_state().pending = 0;
        const int32_t before = data_reader().position;
        if ((selector >> (reads % 8)) & 1)
            data_read_string(block, s);
        else
            data_read_number(block, fuzz_numeric_types[reads % fuzz_numeric_type_count]);
        if (err_state().pending == 4) break;
        // A refused number leaves the pointer on its item: read it as text to move on.
        if (err_state().pending != 0 && data_reader().position == before) {
            err_state().pending = 0;
            data_read_string(block, s);
            if (err_state().pending != 0 || data_reader().position == before) break;
        }
    }
    err_state().pending = 0;
    rts_free(s);
    rts_release_temps(level);
    return 0;
}
