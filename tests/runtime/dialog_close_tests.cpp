// SPDX-License-Identifier: GPL-3.0-or-later
// The window closed while an error dialog is open: the host cycle starts the shutdown at once,
// but the process ends only once the dialog has been answered, with code 0 either way. A
// termination signal does not wait for the answer.
#include "base/flags.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "runtime/front_end.h"
#include "runtime/host.h"
#include "runtime/program.h"
#include "runtime/runtime.h"
#include "sound/silent_audio.h"
#include "tests/bounded_wait.h"
#include "tests/flags_fixture.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A dialog that stays open until the test answers it, as a player would take their time.
class SlowDialogPlatform : public VirtualPlatform {
  public:
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override {
        open = true;
        const auto limit = Clock::now() + std::chrono::seconds(30);
        while (!answered.load() && Clock::now() < limit)
            std::this_thread::yield();
        VirtualPlatform::message_box(caption, text, buttons);
        return answer_given;
    }
    std::atomic<bool> open{false}, answered{false};
    BoxAnswer answer_given = BoxAnswer::yes;
};

class DialogClose : public ::testing::TestWithParam<BoxAnswer> {
  protected:
    DialogClose() {
        platform.record_sleeps = false;
        runtime.start(nullptr);
    }

    SlowDialogPlatform platform;
    SilentAudio audio;
    Runtime runtime{platform, audio};
};

TEST_P(DialogClose, the_process_ends_with_code_0_once_the_dialog_is_answered) {
    platform.answer_given = GetParam();
    // The host's waits in its shutdown, counted once the close has been asked for.
    std::atomic<int> shutdown_waits{0};
    platform.on_sleep = [&](int ms) {
        if (ms == 16 && process_flags().stop.load()) shutdown_waits.fetch_add(1);
    };

    std::atomic<bool> parked{false};
    BoundedThread program([&] {
        try {
            err_raise(error_illegal_function_call);
            for (uint32_t statement = 1;; ++statement)
                statement_check(statement);
        } catch (const ThreadParked&) {
            parked = true;
        }
    });
    std::atomic<bool> ended{false};
    std::optional<int> code;
    BoundedThread host([&] {
        try {
            host_loop();
        } catch (const ProcessExit& e) {
            code = e.code;
        }
        ended = true;
    });

    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (!platform.open.load() && Clock::now() < limit)
        std::this_thread::yield();
    EXPECT_TRUE(platform.open.load()) << "no dialog";
    front_end_request_close(); // the window's close box
    // The shutdown is under way and has waited half a minute of virtual time for the program
    // thread.
    while (shutdown_waits.load() < 2000 && !ended.load() && Clock::now() < limit)
        std::this_thread::yield();
    EXPECT_GE(shutdown_waits.load(), 2000) << "the shutdown did not keep waiting";
    EXPECT_FALSE(ended.load()) << "the process ended with the dialog still open";
    EXPECT_FALSE(parked.load());

    platform.answered = true;
    host.join("the host cycle's end once the dialog was answered");
    program.join("the program thread's stop once the dialog was answered");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(parked.load());
    EXPECT_EQ(platform.boxes.size(), 1u);
}

// A termination signal (a system shutting down) does not wait for a player who is not there.
TEST_F(DialogClose, a_termination_signal_ends_the_process_with_the_dialog_still_open) {
    std::atomic<bool> parked{false};
    std::thread program([&] {
        try {
            err_raise(error_illegal_function_call);
            for (uint32_t statement = 1;; ++statement)
                statement_check(statement);
        } catch (const ThreadParked&) {
            parked = true;
        }
    });
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (!platform.open.load() && Clock::now() < limit)
        std::this_thread::yield();
    EXPECT_TRUE(platform.open.load()) << "no dialog";

    front_end_request_termination();
    std::optional<int> code;
    try {
        host_loop();
    } catch (const ProcessExit& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(parked.load()) << "the process ended while the program still waited";
    // The program thread is let go only now, so that the test ends it.
    platform.answered = true;
    program.join();
}

INSTANTIATE_TEST_SUITE_P(Answers, DialogClose, ::testing::Values(BoxAnswer::yes, BoxAnswer::no),
                         [](const ::testing::TestParamInfo<BoxAnswer>& info) {
                             return std::string(info.param == BoxAnswer::yes ? "yes" : "no");
                         });

} // namespace
