// SPDX-License-Identifier: GPL-3.0-or-later
// The seam to the front ends: what the runtime does when a front end cannot show a box, and
// what one host cycle asks of its front end.
#include "base/flags.h"
#include "base/platform_native.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "runtime/front_end.h"
#include "runtime/front_end_platform.h"
#include "runtime/host.h"
#include "runtime/runtime.h"
#include "screen/display.h"
#include "screen/display_watch.h"
#include "screen/text_print.h"
#include "sound/silent_audio.h"
#include "sound/sound.h"
#include "tests/bounded_wait.h"
#include "tests/flags_fixture.h"
#include "tests/input/stretched_waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

class BoxlessFrontEnd : public FrontEnd {
  public:
    bool open() override { return true; }
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    void run() override {}
    BoxAnswer message_box(const std::string&, const std::string&, BoxButtons) override {
        ++asked;
        return BoxAnswer::failed;
    }
    KeyboardState keyboard_state() override { return {}; }
    int asked = 0;
};

class FrontEndSeam : public ::testing::Test {
  protected:
    BoxlessFrontEnd front_end;
    FrontEndPlatform system{front_end, platform()};
    SilentAudio audio;
    Runtime runtime{system, audio};
};

// Where no box can be shown, whether no front end is there (the operating system's platform
// alone) or the front end's box failed: the player reads the text on standard error, and an
// error's question, which no one answered, lets the game go on.
TEST_F(FrontEndSeam, an_error_dialog_that_cannot_open_lets_the_game_go_on) {
    NativePlatform alone;
    for (Platform* boxless : {static_cast<Platform*>(&system), static_cast<Platform*>(&alone)}) {
        SCOPED_TRACE(boxless == &system ? "front end" : "no front end");
        platform_install(boxless);
        err_raise(error_out_of_data);
        err_state().statement = 7;
        testing::internal::CaptureStderr();
        const ErrorDecision decision = err_report();
        const std::string said = testing::internal::GetCapturedStderr();
        platform_install(&system);
        EXPECT_EQ(decision, ErrorDecision::resume);
        EXPECT_EQ(err_state().pending, 0);
        EXPECT_EQ(said, "Unhandled Error #4\nLine:7\nOut of DATA\nContinue?\n");
    }
    EXPECT_EQ(front_end.asked, 1);
}

TEST_F(FrontEndSeam, a_box_that_cannot_open_is_reported_as_such) {
    NativePlatform alone;
    testing::internal::CaptureStderr();
    EXPECT_EQ(system.message_box("c", "t", BoxButtons::yes_no), BoxAnswer::failed);
    EXPECT_EQ(system.message_box("c", "t", BoxButtons::ok), BoxAnswer::failed);
    EXPECT_EQ(alone.message_box("c", "t", BoxButtons::yes_no), BoxAnswer::failed);
    EXPECT_EQ(alone.message_box("c", "t", BoxButtons::ok), BoxAnswer::failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "c\nt\nc\nt\nc\nt\nc\nt\n");
}

// A box has the keys while it is open, in every front end: a key let go meanwhile reached only
// the box, so no key stays held after it (a letter typed next is a letter, not Ctrl's code).
TEST_F(FrontEndSeam, no_key_stays_held_after_a_box) {
    key_down(key_caps_lock);
    key_down(key_left_ctrl);
    key_down('x');
    testing::internal::CaptureStderr();
    system.message_box("Unhandled Error #5", "Line:3", BoxButtons::yes_no);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(is_held(key_left_ctrl));
    EXPECT_FALSE(is_held('x'));
    EXPECT_TRUE(is_held(key_caps_lock)) << "a lock's toggle is not a held key";
}

} // namespace

namespace {

// The records belong to the process: a second runtime would reset them under the first.
TEST(RuntimeOwnership, a_second_runtime_while_one_lives_stops_with_a_message) {
    EXPECT_EXIT(
        {
            VirtualPlatform vp;
            SilentAudio audio;
            Runtime first(vp, audio);
            Runtime second(vp, audio);
        },
        testing::ExitedWithCode(exit_second_runtime), "second Runtime");
}

} // namespace

namespace {

class CountingFrontEnd : public FrontEnd {
  public:
    explicit CountingFrontEnd(FrontEndDraws draws) : draws_(draws) {}
    bool open() override { return true; }
    FrontEndDraws draws() const override { return draws_; }
    void run() override {}
    void present() override { ++presented; }
    BoxAnswer message_box(const std::string&, const std::string&, BoxButtons) override {
        return BoxAnswer::ok;
    }
    KeyboardState keyboard_state() override { return {}; }
    void release_stale_modifiers() override { ++released; }
    int presented = 0, released = 0;

  private:
    FrontEndDraws draws_;
};

class HostCycleTest : public VirtualWorld {};

// Compose turns and lock-key turns alternate; only a pixel front end gets pixel frames.
TEST_F(HostCycleTest, cycles_alternate_composing_and_the_keys_as_the_front_end_draws) {
    for (FrontEndDraws draws : {FrontEndDraws::cells, FrontEndDraws::pixels}) {
        runtime_reset();
        const bool pixels = draws == FrontEndDraws::pixels;
        CountingFrontEnd front_end(draws);
        HostCycle cycle(&front_end);
        vp.keys.caps_lock_on = true;
        ASSERT_TRUE(cycle.step());
        EXPECT_EQ(front_end.presented, 1);
        EXPECT_EQ(front_end.released, 0);
        EXPECT_EQ(process_flags().frame_counter.load(), 1u);
        EXPECT_FALSE(is_held(key_caps_lock)) << "the keys are not the compose turn's";
        ASSERT_TRUE(cycle.step());
        EXPECT_EQ(front_end.presented, 1);
        EXPECT_EQ(front_end.released, 1);
        EXPECT_TRUE(is_held(key_caps_lock)) << "the lock keys follow the system's";
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(cycle.step());
        EXPECT_EQ(front_end.presented, 3);
        EXPECT_EQ(front_end.released, 3);
        EXPECT_EQ(process_flags().frame_counter.load(), 3u);
        DisplayFrame frame;
        EXPECT_EQ(display_frame_take(frame), pixels) << (pixels ? "pixels" : "cells");
    }
}

// A close request or the program's end: the cycle says so and does nothing else.
TEST_F(HostCycleTest, a_close_request_or_the_programs_end_stops_the_cycle_before_its_work) {
    const struct {
        const char* name;
        void (*ask)();
    } cases[] = {
        {"close", [] { front_end_request_close(); }},
        {"end", [] { process_flags().end.store(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runtime_reset();
        c.ask();
        CountingFrontEnd front_end(FrontEndDraws::pixels);
        HostCycle cycle(&front_end);
        EXPECT_FALSE(cycle.step());
        EXPECT_EQ(front_end.presented, 0);
        EXPECT_EQ(process_flags().frame_counter.load(), 0u);
        DisplayFrame frame;
        EXPECT_FALSE(display_frame_take(frame));
    }
}

// What the program settles shows between cycles, for a front end that draws pixels, without
// counting a frame: the blink keeps its phase and cadence. A front end that draws cells hears
// the settling itself, and nothing is composed for it.
TEST_F(HostCycleTest, composing_now_presents_the_settled_page_and_leaves_the_count) {
    for (FrontEndDraws draws : {FrontEndDraws::cells, FrontEndDraws::pixels}) {
        runtime_reset();
        runtime->start(nullptr);
        const bool pixels = draws == FrontEndDraws::pixels;
        CountingFrontEnd front_end(draws);
        HostCycle cycle(&front_end);
        ASSERT_TRUE(cycle.step());
        const int32_t composed = display_frame_newest();
        txt_print(rts_from_text("7"), 0);
        cycle.compose_now();
        EXPECT_EQ(process_flags().frame_counter.load(), 1u);
        EXPECT_EQ(front_end.presented, pixels ? 2 : 1);
        EXPECT_EQ(display_frame_newest() != composed, pixels) << (pixels ? "pixels" : "cells");
        // Nothing new: no frame, as at a compose turn.
        const int32_t newest = display_frame_newest();
        cycle.compose_now();
        EXPECT_EQ(display_frame_newest(), newest);
    }
}

// The host sleeps through cycles only while the program waits for the player with no sound to
// feed, and never past the cycle whose frame shows the blink's other phase.
TEST_F(HostCycleTest, idle_cycles_end_at_the_next_change_of_the_blink) {
    runtime->start(nullptr);
    const struct {
        uint32_t counted;
        bool after_compose_turn;
        int idle;
    } cases[] = {
        {0, false, 0}, {1, false, 14}, {7, false, 2}, {7, true, 3},
        {8, false, 0}, {8, true, 1},   {9, true, 15}, {15, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "counted " << c.counted
                                        << (c.after_compose_turn ? " after a compose turn" : ""));
        HostCycle cycle(nullptr);
        if (c.after_compose_turn) {
            ASSERT_TRUE(cycle.step());
        }
        process_flags().frame_counter = c.counted;
        process_flags().player_wait = 0;
        EXPECT_EQ(cycle.idle_cycles(), 0) << "the program is not waiting for the player";
        process_flags().player_wait = 1;
        EXPECT_EQ(cycle.idle_cycles(), c.idle);
        // Counting the idle cycles one by one comes to the cycle that shows the other phase.
        const bool phase = ((c.counted - 1) & 8) != 0; // the frame shown now
        uint32_t counted = c.counted;
        bool compose_turn = c.after_compose_turn;
        for (int i = 0; i < c.idle; ++i) {
            compose_turn = !compose_turn;
            if (compose_turn) {
                EXPECT_EQ((counted++ & 8) != 0, phase) << "idle cycle " << i;
            }
        }
        EXPECT_FALSE(compose_turn) << "the next cycle composes";
        EXPECT_NE((counted & 8) != 0, phase) << "the next cycle shows the other phase";
        process_flags().player_wait = 0;
    }
}

// A tone waiting to be fed keeps the host at its cadence.
TEST_F(HostCycleTest, sound_to_feed_keeps_the_host_awake) {
    runtime->start(nullptr);
    process_flags().frame_counter = 1;
    process_flags().player_wait = 1;
    HostCycle cycle(nullptr);
    EXPECT_GT(cycle.idle_cycles(), 0);
    snd_tone(440, 0.5);
    EXPECT_FALSE(snd_stream_quiet());
    EXPECT_EQ(cycle.idle_cycles(), 0);
    process_flags().player_wait = 0;
}

// The real host thread with its waits stretched beyond the test's patience and a clock that
// stands still, so that no cycle ever comes: what the program settles is composed at once, and
// a close request wakes the host to shut down.
TEST_F(HostCycleTest, the_host_composes_a_settled_page_at_once_and_wakes_for_a_close) {
    class RealWaits : public StretchedWaits {
      public:
        int64_t clock_ms() override { return 0; }
        [[noreturn]] void exit_process(int code) override { throw ProcessExit{code}; }
    };
    runtime->start(nullptr);
    RealWaits real;
    platform_install(&real);
    // No program thread: the shutdown need not wait for it.
    process_flags().threads_finished = 1;
    std::optional<int> code;
    {
        BoundedThread host([&] {
            try {
                host_loop();
            } catch (const ProcessExit& e) {
                code = e.code;
            }
        });
        const auto within = [](const std::function<bool()>& happened) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!happened() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return happened();
        };
        EXPECT_TRUE(within([&] { return !real.asked().empty(); })) << "the host never waited";
        EXPECT_EQ(display_frame_newest(), 0);
        txt_print(rts_from_text("7"), 0);
        display_settled();
        EXPECT_TRUE(within([] { return display_frame_newest() != 0; }))
            << "the settled page was not composed";
        EXPECT_EQ(process_flags().frame_counter.load(), 0u) << "a cycle ran";
        front_end_request_close();
        host.join("the host's shutdown after the close request");
    }
    platform_install(&vp);
    EXPECT_EQ(code, 0);
}

} // namespace
