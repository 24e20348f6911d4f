// SPDX-License-Identifier: GPL-3.0-or-later
// The wake pipe: a poll that waits on it wakes for a wake-up from another thread, and sleeps
// again once drained, however many wake-ups came.
#include "base/wake_pipe.h"

#include "tests/bounded_wait.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

namespace {

// Whether the pipe wakes a poll within limit_ms.
bool wakes(const WakePipe& pipe, int limit_ms) {
    pollfd fd{pipe.read_fd(), POLLIN, 0};
    return poll(&fd, 1, limit_ms) == 1 && (fd.revents & POLLIN);
}

TEST(WakePipe, wakes_a_waiting_poll_from_another_thread_and_sleeps_again_once_drained) {
    WakePipe pipe;
    EXPECT_EQ(pipe.read_fd(), -1);
    pipe.wake(); // before open: nothing, and no fault
    ASSERT_TRUE(pipe.open());
    EXPECT_FALSE(wakes(pipe, 0));
    BoundedThread waker([&] { pipe.wake(); });
    const int limit_ms = static_cast<int>(std::chrono::milliseconds(bounded_wait_limit).count());
    EXPECT_TRUE(wakes(pipe, limit_ms));
    waker.join("the wake-up");
    pipe.drain();
    EXPECT_FALSE(wakes(pipe, 0));
}

TEST(WakePipe, never_blocks_the_waker_however_many_wake_ups_pile_up) {
    WakePipe pipe;
    ASSERT_TRUE(pipe.open());
    // Far more than a pipe holds: a full pipe is awake already, and the writer goes on.
    for (int i = 0; i < 200000; ++i)
        pipe.wake();
    EXPECT_TRUE(wakes(pipe, 0));
    pipe.drain();
    EXPECT_FALSE(wakes(pipe, 0));
}

} // namespace
