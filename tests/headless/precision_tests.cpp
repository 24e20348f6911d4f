// SPDX-License-Identifier: GPL-3.0-or-later
// The program thread's arithmetic keeps a 64-bit mantissa, on every platform and in the runner
// as in the game: a sum whose last bits a 53-bit unit would round away.
#include "frontends/headless/runner.h"
#include "tests/capture_file.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

long double program_sum = 0;

// 2^-62 is below a 53-bit mantissa's last place at 1 but within a 64-bit one's; volatile keeps
// the compiler from adding at build time, where the unit's precision plays no part.
void summing_program() {
    volatile long double one = 1.0L, small = 0x1p-62L;
    program_sum = one + small;
}

#if defined(__x86_64__) || defined(__i386__)
unsigned short x87_control() {
    unsigned short control;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    return control;
}
void set_x87_control(unsigned short control) {
    __asm__ volatile("fldcw %0" : : "m"(control));
}
#endif

TEST(ProgramThread, adds_with_a_64_bit_mantissa) {
    if (std::numeric_limits<long double>::digits != 64)
        GTEST_SKIP() << "long double has no 64-bit mantissa here";
    Script script;
    std::string error;
    ASSERT_TRUE(script_parse("\n", script, error)) << error;
    CaptureFile out;
    program_sum = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The run starts from a thread at 53 bits, as 64-bit Windows starts every thread: where
    // threads inherit the control word (Linux), the program thread has to set its own.
    const unsigned short before = x87_control();
    set_x87_control(static_cast<unsigned short>((before & ~0x300) | 0x200));
    const int code = headless_run(script, {}, summing_program, out.stream(), true);
    set_x87_control(before);
#else
    const int code = headless_run(script, {}, summing_program, out.stream(), true);
#endif
    EXPECT_EQ(code, 0);
    // Exact at any precision: the difference is a power of two.
    EXPECT_EQ(program_sum - 1.0L, 0x1p-62L) << "the sum was rounded to fewer than 64 bits";
}

} // namespace
