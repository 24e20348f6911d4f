// SPDX-License-Identifier: GPL-3.0-or-later
// The program thread's arithmetic keeps a 64-bit mantissa, on every platform and in the runner
// as in the game: a sum whose last bits a 53-bit unit would round away.
#include "frontends/headless/runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

namespace {

long double program_sum = 0;

// 2^-62 is below a 53-bit mantissa's last place at 1 but within a 64-bit one's; volatile keeps
// the compiler from adding at build time, where the unit's precision plays no part.
void summing_program() {
    volatile long double one = 1.0L, small = 0x1p-62L;
    program_sum = one + small;
}

TEST(ProgramThread, adds_with_a_64_bit_mantissa) {
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double has no 64-bit mantissa here";
    Script script;
    std::string error;
    ASSERT_TRUE(script_parse("\n", script, error)) << error;
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    program_sum = 0;
    EXPECT_EQ(headless_run(script, {}, summing_program, out, true), 0);
    std::fclose(out);
    // Exact at any precision: the difference is a power of two.
    EXPECT_EQ(program_sum - 1.0L, 0x1p-62L) << "the sum was rounded to fewer than 64 bits";
}

} // namespace
