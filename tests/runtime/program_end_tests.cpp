// SPDX-License-Identifier: GPL-3.0-or-later
// The end-of-program prompt: keys typed before it, keys that do not answer it, and the window
// closed while it waits (with the real host cycle on a thread of its own).
#include "base/flags.h"
#include "input/keys.h"
#include "runtime/front_end.h"
#include "runtime/host.h"
#include "runtime/program.h"
#include "screen/text_screen.h"
#include "tests/bounded_wait.h"
#include "tests/flags_fixture.h"
#include "values/rt_string.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

class EndPrompt : public VirtualWorld {
  protected:
    EndPrompt() {
        vp.record_sleeps = false;
        runtime->start(nullptr);
    }

    static std::string bottom_row() {
        ScreenPage* p = txt_write_page();
        std::string s;
        for (int c = 1; c <= p->width; ++c)
            s += static_cast<char>(cell_load(p->cell(p->height, c)).code);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    static bool prompt_shown() { return bottom_row() == "Press any key to continue"; }

    static void press(uint32_t code) {
        key_down(code);
        key_up(code);
    }

    // Runs the prompt on this thread. Each poll while the prompt waits with an empty queue
    // calls at_poll with the poll's number; the end flag is answered with the stop flag, as the
    // host thread does. Returns the poll at which the prompt ended, or nothing when it parked
    // without ending.
    std::optional<int> run_prompt(const std::function<void(int)>& at_poll) {
        int polls = 0;
        std::optional<int> ended;
        vp.on_sleep = [&](int) {
            if (process_flags().end) {
                if (!ended) ended = polls;
                process_flags().stop = 1;
                return;
            }
            if (prompt_shown() && kbd_queue_empty()) at_poll(++polls);
            // A prompt that ignores every key would poll for ever: stopped as a closing window
            // would stop it, it then parks without having ended.
            if (polls > 100000) process_flags().stop = 1;
        };
        EXPECT_THROW(program_end(), ThreadParked);
        vp.on_sleep = nullptr;
        return process_flags().end ? ended : std::nullopt;
    }
};

TEST_F(EndPrompt, keys_typed_before_the_prompt_do_not_answer_it) {
    for (char c : std::string("abc"))
        press(static_cast<uint8_t>(c));
    press(key_enter);
    const std::optional<int> ended = run_prompt([](int poll) {
        if (poll == 5) press('x');
    });
    ASSERT_TRUE(ended.has_value()) << "the prompt never ended";
    EXPECT_EQ(*ended, 5) << "ended before the key typed at the prompt";
    EXPECT_TRUE(kbd_queue_empty());
    EXPECT_EQ(bottom_row(), "Press any key to continue");
}

// Modifier and lock keys alone make no key of the queue; the key after them ends the prompt.
TEST_F(EndPrompt, shift_ctrl_alt_and_the_lock_keys_alone_do_not_answer_it) {
    const std::vector<uint32_t> alone = {key_left_shift, key_right_shift, key_left_ctrl,
                                         key_right_ctrl, key_left_alt,    key_right_alt,
                                         key_caps_lock,  key_num_lock,    key_scroll_lock};
    const int last = static_cast<int>(alone.size()) * 3;
    const std::optional<int> ended = run_prompt([&](int poll) {
        // Three polls after each key, so that it has been looked at.
        if (poll % 3 == 1 && poll / 3 < static_cast<int>(alone.size())) press(alone[poll / 3]);
        if (poll == last + 1) press('y');
    });
    ASSERT_TRUE(ended.has_value()) << "the prompt never ended";
    EXPECT_EQ(*ended, last + 1) << "a modifier or lock key alone ended the prompt";
}

// The window closed while the prompt waits: the host cycle shuts down, the program thread parks
// at its next poll without ending, and the process ends with code 0.
TEST_F(EndPrompt, closing_the_window_at_the_prompt_ends_the_process_with_code_0) {
    std::atomic<bool> waiting{false};
    kbd_set_read_hook([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); },
                      &waiting);
    std::atomic<bool> parked{false};
    BoundedThread program([&] {
        try {
            program_end();
        } catch (const ThreadParked&) {
            parked = true;
        }
    });
    std::optional<int> code;
    BoundedThread host([&] {
        try {
            host_loop();
        } catch (const ProcessExit& e) {
            code = e.code;
        }
    });

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!waiting.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_TRUE(waiting.load()) << "the prompt never read the keys";
    front_end_request_close(); // the window's close box
    host.join("the host cycle's end after the close request");
    program.join("the program thread's stop after the close request");
    kbd_set_read_hook(nullptr, nullptr);

    EXPECT_EQ(code, 0);
    EXPECT_TRUE(parked.load());
    EXPECT_EQ(process_flags().end, 0) << "closed, not answered";
}

} // namespace
