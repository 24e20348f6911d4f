/*
 * These tests drive the program thread's side of the runtime against the virtual platform of the
 * VirtualWorld fixture. statement_check and statement_delay poll process_flags: pause holds the
 * program, stop parks it by throwing ThreadParked, and a pending error is reported as a box in
 * vp.boxes. The fixture's vp records every sleep and lets on_sleep change flags mid-wait, standing
 * in for the host thread. The gosub stack, program_reset hooks, the data reader and the variable
 * arena are checked for their capacity and reset rules.
 */
#include "base/flags.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "runtime/program.h"
#include "tests/flags_fixture.h"
#include "values/data_block.h"
#include "values/rt_string.h"

#include <atomic>
#include <numeric>
#include <thread>

using StatementProtocol = VirtualWorld;

TEST_F(StatementProtocol, pause_holds_the_program_until_the_next_key_which_it_never_sees) {
    key_down(100019); // Pause
    key_up(100019);
    ASSERT_EQ(process_flags().pause, 1);
    ASSERT_EQ(process_flags().attention, 1);
    int polls = 0;
    // The player presses a key after the program has waited a while.
    vp.on_sleep = [&](int ms) {
        EXPECT_EQ(ms, 10);
        // The key arrives on the 50th 10 ms poll, so the pause must have held for exactly those
        // polls and then ended on a key press alone.
        if (++polls == 50) key_down('a');
    };
    statement_check(7);
    EXPECT_EQ(polls, 50);
    EXPECT_EQ(process_flags().attention, 0);
    EXPECT_TRUE(kbd_queue_empty()) << "the key that ends a pause is not queued";
}

TEST_F(StatementProtocol, stop_flag_parks_the_program_at_its_next_check) {
    process_flags().stop = 1;
    EXPECT_THROW(statement_check(1), ThreadParked);
    // Bit 1 of threads_finished marks the program thread as gone, which lets a shutdown stop
    // waiting for it.
    EXPECT_EQ(process_flags().threads_finished & 1, 1u);
}

TEST_F(StatementProtocol, stop_while_paused_still_parks) {
    process_flags().pause = 1;
    vp.on_sleep = [](int) { process_flags().stop = 1; };
    EXPECT_THROW(statement_check(1), ThreadParked);
}

TEST_F(StatementProtocol, a_quiet_check_returns_at_once) {
    // Attention alone, with no pause, stop or pending error, must cost nothing.
    process_flags().attention = 1;
    statement_check(3);
    EXPECT_TRUE(vp.sleeps.empty());
    EXPECT_TRUE(vp.boxes.empty());
}

using HostDelay = VirtualWorld;

TEST_F(HostDelay, short_waits_sleep_without_a_check) {
    statement_delay(0);
    EXPECT_TRUE(vp.sleeps.empty());
    statement_delay(0.005);
    EXPECT_EQ(vp.sleeps, std::vector<int>{5});
}

TEST_F(HostDelay, a_second_checks_every_nine_milliseconds_with_statement_zero) {
    int checks_seen = 0;
    vp.on_sleep = [&](int ms) {
        // A pending error with no attention flag is still reported: the check is unconditional.
        if (ms == 9 && ++checks_seen == 3) err_state().pending = 6;
    };
    statement_delay(1);
    // One second is 111 checks of 9 ms (999 ms) plus a final 1 ms, so the sleeps add up to the
    // full 1000 ms.
    std::vector<int> expected(111, 9);
    expected.push_back(1);
    EXPECT_EQ(vp.sleeps, expected);
    EXPECT_EQ(std::accumulate(vp.sleeps.begin(), vp.sleeps.end(), 0), 1000);
    ASSERT_EQ(vp.boxes.size(), 1u);
    // The box shows Line:0 because a delay checks as statement zero.
    EXPECT_EQ(vp.boxes[0].text, "Line:0\nOverflow\nContinue?");
}

TEST_F(HostDelay, stop_during_a_wait_parks_the_program) {
    vp.on_sleep = [](int) { process_flags().stop = 1; };
    EXPECT_THROW(statement_delay(5), ThreadParked);
}

TEST_F(HostDelay, out_of_range_waits_raise_illegal_function_call) {
    // A negative wait and two waits too long for the delay's range are all refused before any
    // sleep.
    for (double seconds : {-0.001, 2147483.648, 1e300}) {
        err_state().pending = 0;
        statement_delay(seconds);
        EXPECT_EQ(err_state().pending, 5) << seconds;
        EXPECT_TRUE(vp.sleeps.empty());
    }
}

TEST_F(HostDelay, a_pending_error_skips_the_wait) {
    err_state().pending = 4;
    statement_delay(1);
    EXPECT_TRUE(vp.sleeps.empty());
}

using Gosub = VirtualWorld;

TEST_F(Gosub, nesting_past_the_first_capacity_keeps_every_return_point) {
    program_reset();
    const uint32_t levels = 40000;
    // Distinct values (1, 4, 7, ...) make a lost or reordered return point show up on the way
    // back.
    for (uint32_t i = 0; i < levels; ++i)
        gosub_push(i * 3 + 1);
    EXPECT_EQ(gosub_stack().capacity, 65536u);
    for (uint32_t i = levels; i-- > 0;)
        ASSERT_EQ(gosub_pop(), i * 3 + 1);
    EXPECT_EQ(err_state().pending, 0);
}

TEST_F(Gosub, return_on_an_empty_stack_is_error_3) {
    program_reset();
    // An empty stack yields 0 and leaves error 3 pending rather than failing.
    EXPECT_EQ(gosub_pop(), 0u);
    EXPECT_EQ(err_state().pending, 3);
}

namespace {
int reset_calls = 0;
void count_reset() {
    ++reset_calls;
}
} // namespace

TEST_F(Gosub, program_reset_empties_the_stack_rewinds_the_data_and_runs_each_hook_once) {
    program_reset_register(count_reset);
    program_reset_register(count_reset);
    gosub_push(9);
    data_reader().position = 120;
    // Zeroed after the push so that only the reset's own hook calls are counted; registering the
    // same hook twice must still run it once.
    reset_calls = 0;
    program_reset();
    EXPECT_EQ(reset_calls, 1);
    EXPECT_EQ(gosub_stack().depth, 0u);
    EXPECT_EQ(data_reader().position, 0);
}

TEST(VarArena, hands_out_consecutive_bytes_and_grows_by_new_blocks) {
    var_arena_init();
    auto* a = static_cast<uint8_t*>(var_alloc(16));
    auto* b = static_cast<uint8_t*>(var_alloc(16));
    EXPECT_EQ(b, a + 16);
    // A request that does not fit strictly before the block's end opens a new block.
    auto* big = static_cast<uint8_t*>(var_alloc(1048576));
    // Writing the last byte shows the whole megabyte is usable.
    big[1048575] = 1;
    auto* after = static_cast<uint8_t*>(var_alloc(8));
    EXPECT_EQ(after, big + 1048576);
}
