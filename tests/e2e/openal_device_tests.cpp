// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenAL Soft device on its silent backend: its mixing pauses while nothing is left to
// play and comes back for the next buffer, which then plays out.
#include <gtest/gtest.h>

#include "openal/openal_device.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Polls until done() holds, for at most a generous 20 seconds.
bool eventually(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(OpenAlDevice, mixing_pauses_when_idle_and_resumes_for_the_next_buffer) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    AudioDevice& device = openal_device();
    ASSERT_TRUE(device.open_default_device());
    ASSERT_TRUE(device.create_context());
    // Nothing queued yet.
    EXPECT_TRUE(openal_mixing_paused());

    const AudioHandle source = device.gen_source();
    ASSERT_NE(source, 0u);
    AudioHandle buffers[2] = {};
    device.gen_buffers(2, buffers);
    ASSERT_NE(buffers[0], 0u);
    constexpr int rate = 44100;
    std::vector<int16_t> block(rate / 10 * 2, 1000); // 100 ms of a steady level

    for (int round = 0; round < 2; ++round) {
        const AudioHandle b = buffers[round];
        device.buffer_data(b, block.data(), static_cast<int>(block.size() * 2), rate);
        device.queue_buffer(source, b);
        EXPECT_FALSE(openal_mixing_paused()) << "round " << round;
        if (!device.source_playing(source)) device.play(source);
        // Had the mixer stayed paused, the buffer would never be played out.
        EXPECT_TRUE(eventually([&] { return device.processed_count(source) == 1; }))
            << "round " << round;
        EXPECT_TRUE(eventually([] { return openal_mixing_paused(); })) << "round " << round;
        AudioHandle done = 0;
        device.unqueue_buffers(source, 1, &done);
        EXPECT_EQ(done, b);
    }
    device.close_device();
}

} // namespace
