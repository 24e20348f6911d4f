#include "input/keys.h"

#include "base/flags.h"
#include "base/platform_native.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "tests/flags_fixture.h"
#include "tests/input/stretched_waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

class Keys : public VirtualWorld {
  protected:
    void SetUp() override { vp.record_sleeps = false; }

    static std::string inkey() {
        RtString* s = kbd_inkey();
        return std::string(reinterpret_cast<const char*>(s->data), s->len);
    }
    // The pair waiting at the head of the ring, read without taking it.
    static std::pair<int, int> head_pair() {
        KeyQueue& q = kbd_state().queue;
        const uint8_t head = q.bios[KeyQueue::head];
        return {q.slots[head], q.slots[head + 1]};
    }
    static void press(uint32_t code) {
        key_down(code);
        key_up(code);
    }
};

struct KeyCase {
    const char* name;
    std::vector<uint32_t> modifiers;
    uint32_t code;
    int character, scan; // the queued pair
    std::string inkey;
};

TEST_F(Keys, each_press_queues_the_pair_its_table_row_gives) {
    const std::string nul(1, '\0');
    const KeyCase cases[] = {
        {"A", {}, 'a', 97, 30, "a"},
        {"Shift+A", {key_left_shift}, 'A', 65, 30, "A"},
        {"Ctrl+A", {key_left_ctrl}, 'a', 1, 30, "\x01"},
        {"Alt+A", {key_left_alt}, 'a', 0, 30, nul + "\x1e"},
        {"Up", {}, 0x4800, 0, 72, nul + "H"},
        {"Ctrl+Up", {key_right_ctrl}, 0x4800, 0, 141, nul + "\x8d"},
        {"Shift+F12", {key_right_shift}, 0x8600, 0, 134, nul + "\x86"},
        {"Ctrl+2", {key_left_ctrl}, '2', 0, 3, nul + "\x03"},
        {"Ctrl+6", {key_left_ctrl}, '6', 30, 7, "\x1e"},
        {"Alt+1", {key_left_alt}, '1', 0, 0x78, nul + "\x78"},
        {"Alt+equals", {key_right_alt}, '=', 0, 0x83, nul + "\x83"},
        {"Shift+Tab", {key_left_shift}, 9, 0, 15, nul + "\x0f"},
        {"Ctrl+Enter", {key_left_ctrl}, 13, 10, 28, "\n"},
        {"Ctrl+Backspace", {key_left_ctrl}, 8, 127, 14, "\x7f"},
        {"Alt+Backspace", {key_left_alt}, 8, 0, 14, nul + "\x0e"},
        {"Alt wins over Ctrl", {key_left_ctrl, key_left_alt}, 'a', 0, 30, nul + "\x1e"},
        {"Ctrl wins over Shift", {key_left_shift, key_left_ctrl}, 'A', 1, 30, "\x01"},
        {"F1", {}, 0x3B00, 0, 59, nul + ";"},
        {"Alt+F10", {key_left_alt}, 0x4400, 0, 0x71, nul + "\x71"},
        {"Ctrl+Delete", {key_left_ctrl}, 0x5300, 0, 0x93, nul + "\x93"},
        {"the null character", {}, 0, 0, 0, nul},
        {"a character without a scan code ignores Alt", {key_left_alt}, 200, 200, 0, "\xc8"},
        {"an extended key without a row", {}, 0x4C00, 0, 0x4C, nul + "L"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        kbd_reset();
        for (uint32_t m : c.modifiers)
            key_down(m);
        key_down(c.code);
        ASSERT_FALSE(kbd_queue_empty());
        EXPECT_EQ(head_pair(), std::make_pair(c.character, c.scan));
        EXPECT_EQ(inkey(), c.inkey);
        EXPECT_TRUE(kbd_queue_empty());
    }
}

// A key typed whole: its modifiers are down when it goes down, and nothing is held afterwards.
TEST_F(Keys, a_typed_key_carries_its_modifiers_and_leaves_nothing_held) {
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        uint32_t code;
        KeyModifiers modifiers;
        int character, scan;
        std::string inkey;
    } cases[] = {
        {"a", 'a', {}, 'a', 30, "a"},
        {"Shift+A", 'A', {.shift = true}, 'A', 30, "A"},
        {"Ctrl+A", 'a', {.ctrl = true}, 1, 30, "\x01"},
        {"Alt+A", 'a', {.alt = true}, 0, 30, nul + "\x1e"},
        {"Ctrl+Alt+A is Alt+A", 'a', {.ctrl = true, .alt = true}, 0, 30, nul + "\x1e"},
        {"Ctrl+Up", key_arrow_up, {.ctrl = true}, 0, 0x8D, nul + "\x8d"},
        {"Shift+Tab", key_tab, {.shift = true}, 0, 15, nul + "\x0f"},
    };
    KeyQueue& q = kbd_state().queue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kbd_reset();
        key_type(c.code, c.modifiers);
        ASSERT_FALSE(kbd_queue_empty());
        EXPECT_EQ(head_pair(), std::make_pair(c.character, c.scan));
        EXPECT_EQ(inkey(), c.inkey);
        EXPECT_TRUE(kbd_queue_empty()) << "queued once";
        std::lock_guard<std::mutex> hold(kbd_state().held.lock);
        EXPECT_TRUE(kbd_state().held.codes.empty());
        EXPECT_EQ(q.bios[KeyQueue::status0], 0);
        EXPECT_EQ(q.bios[KeyQueue::status1], 0);
    }
}

// The rule for a front end handed control characters rather than keys. Typed with Ctrl, the key
// it names gives the game the very character back, so that no front end loses one.
TEST_F(Keys, a_control_character_typed_with_ctrl_is_the_key_that_types_it) {
    const struct {
        uint32_t character;
        bool shift;
        uint32_t key;
    } cases[] = {
        {1, false, 'a'},         {1, true, 'A'},        {8, false, 'h'},         {9, false, 'i'},
        {10, false, key_enter},  {10, true, key_enter}, {13, false, 'm'},        {26, true, 'Z'},
        {27, false, key_escape}, {28, false, '\\'},     {29, false, ']'},        {30, false, '^'},
        {31, true, '_'},         {0, false, ' '},       {' ', false, ' '},       {'a', true, 'a'},
        {127, false, 127},       {200, false, 200},     {key_f1, false, key_f1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_of_ctrl_character(c.character, c.shift), c.key)
            << c.character << (c.shift ? " with Shift" : "");

    for (uint32_t character = 1; character < 32; ++character) {
        for (const bool shift : {false, true}) {
            SCOPED_TRACE(testing::Message() << character << (shift ? " with Shift" : ""));
            kbd_reset();
            key_type(key_of_ctrl_character(character, shift), {.shift = shift, .ctrl = true});
            EXPECT_EQ(inkey(), std::string(1, static_cast<char>(character)));
        }
    }
    // Code 0 has no key of its own (Ctrl+Space, Ctrl+2 and Ctrl+@ all send it): the space bar,
    // which with Ctrl types a space.
    kbd_reset();
    key_type(key_of_ctrl_character(0, false), {.ctrl = true});
    EXPECT_EQ(inkey(), " ");
}

TEST_F(Keys, keys_whose_table_value_is_zero_and_modifiers_and_locks_queue_nothing) {
    const KeyCase cases[] = {
        {"Ctrl+comma", {key_left_ctrl}, ',', 0, 0, ""},
        {"Alt+Space", {key_left_alt}, ' ', 0, 0, ""},
        {"Alt+Tab", {key_right_alt}, 9, 0, 0, ""},
        {"Alt+Esc", {key_right_alt}, 27, 0, 0, ""},
        {"Alt+Enter", {key_left_alt}, 13, 0, 0, ""},
        {"left Shift", {}, key_left_shift, 0, 0, ""},
        {"right Shift", {}, key_right_shift, 0, 0, ""},
        {"left Ctrl", {}, key_left_ctrl, 0, 0, ""},
        {"right Ctrl", {}, key_right_ctrl, 0, 0, ""},
        {"left Alt", {}, key_left_alt, 0, 0, ""},
        {"right Alt", {}, key_right_alt, 0, 0, ""},
        {"Caps Lock", {}, key_caps_lock, 0, 0, ""},
        {"Num Lock", {}, key_num_lock, 0, 0, ""},
        {"Scroll Lock", {}, key_scroll_lock, 0, 0, ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        kbd_reset();
        for (uint32_t m : c.modifiers)
            key_down(m);
        key_down(c.code);
        EXPECT_TRUE(kbd_queue_empty());
        EXPECT_EQ(inkey(), "");
        EXPECT_EQ(process_flags().end, 0);
        EXPECT_EQ(process_flags().pause, 0);
    }
}

TEST_F(Keys, alt_enter_counts_a_full_screen_request_instead_of_queuing) {
    key_down(key_right_alt);
    key_down(13);
    key_down(13);
    EXPECT_EQ(kbd_fullscreen_requests(), 2u);
    EXPECT_TRUE(kbd_queue_empty());
    key_up(key_right_alt);
    key_down(13);
    EXPECT_EQ(inkey(), "\r");
}

TEST_F(Keys, ring_holds_fifteen_keys_and_drops_the_sixteenth_until_a_read) {
    for (char c = 'a'; c <= 'o'; ++c) {
        EXPECT_FALSE(kbd_queue_full()) << c;
        press(static_cast<uint8_t>(c));
    }
    EXPECT_TRUE(kbd_queue_full());
    press('p'); // lost
    EXPECT_EQ(inkey(), "a");
    EXPECT_FALSE(kbd_queue_full());
    press('q');
    EXPECT_TRUE(kbd_queue_full());
    press('r'); // full again: lost
    std::string read;
    for (std::string k = inkey(); !k.empty(); k = inkey())
        read += k;
    EXPECT_EQ(read, "bcdefghijklmnoq");
}

TEST_F(Keys, positions_stay_on_even_offsets_from_30_to_60_and_wrap_after_60) {
    KeyQueue& q = kbd_state().queue;
    EXPECT_EQ(q.bios[KeyQueue::head], 30);
    EXPECT_EQ(q.bios[KeyQueue::tail], 30);
    for (int i = 0; i < 15; ++i)
        press('x');
    EXPECT_EQ(q.bios[KeyQueue::tail], 60);
    inkey();
    press('y');
    EXPECT_EQ(q.bios[KeyQueue::tail], 30);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(inkey(), "x");
    EXPECT_EQ(q.bios[KeyQueue::head], 60);
    EXPECT_EQ(inkey(), "y");
    EXPECT_EQ(q.bios[KeyQueue::head], 30);
    // Nothing outside the slots was written: the status bytes reflect no held key.
    EXPECT_EQ(q.bios[KeyQueue::status0], 0);
}

TEST_F(Keys, pause_holds_the_program_and_the_key_that_ends_it_is_not_queued) {
    key_down(key_pause);
    EXPECT_EQ(process_flags().pause & 1, 1);
    EXPECT_EQ(process_flags().attention, 1);
    EXPECT_TRUE(kbd_queue_empty());
    press('a');
    EXPECT_EQ(process_flags().pause & 1, 0);
    EXPECT_TRUE(kbd_queue_empty());
    press('b');
    EXPECT_EQ(inkey(), "b");
}

TEST_F(Keys, ctrl_num_lock_pauses_and_ctrl_scroll_lock_or_break_ends) {
    key_down(key_left_ctrl);
    key_down(key_num_lock);
    EXPECT_EQ(process_flags().pause & 1, 1);
    key_up(key_num_lock);
    press('a'); // ends the pause
    key_down(key_scroll_lock);
    EXPECT_EQ(process_flags().end, 1);
    EXPECT_TRUE(kbd_queue_empty());

    kbd_reset();
    process_flags().end = 0;
    key_down(key_break);
    EXPECT_EQ(process_flags().end, 1);
    EXPECT_TRUE(is_held(key_break));
}

// Ctrl+Break reaches a program as Break, or as Pause or Scroll Lock with Ctrl held, as the
// system names it; the same keys without Ctrl are not Break.
TEST_F(Keys, break_is_the_break_key_or_ctrl_with_pause_or_scroll_lock) {
    const struct {
        uint32_t code;
        bool ctrl, breaks;
    } cases[] = {
        {key_break, false, true},      {key_break, true, true},   {key_pause, true, true},
        {key_scroll_lock, true, true}, {key_pause, false, false}, {key_scroll_lock, false, false},
        {key_num_lock, true, false},   {'c', true, false},        {key_enter, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key_is_break(c.code, c.ctrl), c.breaks) << c.code << (c.ctrl ? " ctrl" : "");
        kbd_reset();
        process_flags().end = 0;
        process_flags().pause = 0;
        if (c.ctrl) key_down(key_right_ctrl);
        key_down(c.code);
        EXPECT_EQ(process_flags().end, c.breaks ? 1 : 0) << c.code << (c.ctrl ? " ctrl" : "");
    }
}

// The keys a front end never saw go up: none is held and the status bytes say so, but the lock
// toggles stay as the host last had them from the system.
TEST_F(Keys, releasing_all_lets_go_of_every_held_key_but_the_lock_toggles) {
    kbd_held_add(key_scroll_lock_on);
    key_down(key_caps_lock);
    key_down(key_num_lock);
    for (uint32_t code : {key_left_ctrl, key_right_shift, key_left_alt, key_scroll_lock,
                          static_cast<uint32_t>('x'), key_arrow_up, 0u})
        key_down(code);
    kbd_release_all();
    {
        std::lock_guard<std::mutex> hold(kbd_state().held.lock);
        EXPECT_EQ(kbd_state().held.codes,
                  (std::vector<uint32_t>{key_scroll_lock_on, key_caps_lock, key_num_lock}));
    }
    const KeyQueue& q = kbd_state().queue;
    EXPECT_EQ(q.bios[KeyQueue::status0], 0x10 | 0x20 | 0x40);
    EXPECT_EQ(q.bios[KeyQueue::status1], 0);
    while (!kbd_queue_empty())
        inkey();
    press('a');
    EXPECT_EQ(inkey(), "a") << "Ctrl was let go";
}

TEST_F(Keys, held_keys_have_no_duplicates_and_hold_the_null_character_as_200013) {
    key_down(key_left_shift);
    key_down(key_left_shift);
    key_down(0);
    EXPECT_TRUE(is_held(key_left_shift));
    EXPECT_TRUE(is_held(key_null_held));
    EXPECT_FALSE(is_held(0));
    {
        std::lock_guard<std::mutex> hold(kbd_state().held.lock);
        EXPECT_EQ(kbd_state().held.codes, (std::vector<uint32_t>{key_left_shift, key_null_held}));
    }
    key_up(key_left_shift);
    key_up(0);
    EXPECT_FALSE(is_held(key_left_shift));
    EXPECT_FALSE(is_held(key_null_held));
}

TEST_F(Keys, scroll_lock_state_is_added_and_removed_without_any_event) {
    key_down(key_pause);
    kbd_held_add(key_scroll_lock_on);
    EXPECT_TRUE(is_held(key_scroll_lock_on));
    EXPECT_EQ(process_flags().pause & 1, 1); // not a press: the pause goes on
    kbd_held_remove(key_scroll_lock_on);
    EXPECT_FALSE(is_held(key_scroll_lock_on));
}

TEST_F(Keys, status_bytes_follow_the_held_modifiers_and_locks) {
    KeyQueue& q = kbd_state().queue;
    key_down(key_left_shift);
    key_down(key_left_ctrl);
    key_down(key_caps_lock);
    kbd_held_add(key_scroll_lock_on);
    kbd_refresh_status();
    EXPECT_EQ(q.bios[KeyQueue::status0], 0x02 | 0x04 | 0x10 | 0x40);
    EXPECT_EQ(q.bios[KeyQueue::status1], 0x01);
    key_up(key_left_ctrl);
    key_down(key_right_alt);
    EXPECT_EQ(q.bios[KeyQueue::status0], 0x02 | 0x08 | 0x10 | 0x40);
    EXPECT_EQ(q.bios[KeyQueue::status1], 0x00);
}

TEST_F(Keys, reads_give_nothing_while_an_error_is_pending_and_leave_the_queue_alone) {
    press('a');
    err_state().pending = 5;
    RtString* s = kbd_inkey();
    EXPECT_EQ(s->len, 0);
    EXPECT_FALSE(kbd_queue_empty());
    err_state().pending = 0;
    EXPECT_EQ(inkey(), "a");
    EXPECT_EQ(inkey(), "");
}

TEST_F(Keys, a_read_gives_up_its_time_slice_once) {
    vp.record_sleeps = true;
    inkey();
    EXPECT_EQ(vp.sleeps, std::vector<int>{0});
}

TEST_F(Keys, read_hook_runs_before_the_queue_is_looked_at_but_not_while_an_error_is_pending) {
    int calls = 0;
    struct Feed {
        int* calls;
    } feed{&calls};
    kbd_set_read_hook(
        [](void* ctx) {
            ++*static_cast<Feed*>(ctx)->calls;
            press('k');
        },
        &feed);
    EXPECT_EQ(inkey(), "k");
    err_state().pending = 5;
    inkey();
    EXPECT_EQ(calls, 1);
    err_state().pending = 0;
    kbd_set_read_hook(nullptr, nullptr);
    while (!inkey().empty()) {
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(Keys, taken_hook_hears_each_key_taken_with_its_scan_code_and_no_empty_read) {
    std::vector<std::pair<int, int>> taken;
    kbd_set_taken_hook(
        [](void* ctx, uint8_t character, uint8_t scan) {
            static_cast<std::vector<std::pair<int, int>>*>(ctx)->emplace_back(character, scan);
        },
        &taken);
    press('k');
    press(key_f1);
    EXPECT_EQ(inkey(), "k");
    inkey();
    inkey();
    EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{'k', 0x25}, {0, 0x3B}}));
    kbd_set_taken_hook(nullptr, nullptr);
    press('z');
    inkey();
    EXPECT_EQ(taken.size(), 2u);
}

// The window thread writes while the program thread reads: every key arrives once, in order.
// The title waits for its first key on the queue itself: a key pressed on another thread must
// end the wait at once, whether it lands before the wait or during it, and with no key the
// wait must last its time instead of returning to a busy loop.
TEST_F(Keys, a_key_wait_ends_when_a_key_is_queued_and_not_before) {
    NativePlatform real;
    platform_install(&real);
    for (int round = 0; round < 20; ++round) {
        // Far longer than the test's patience, so that only the key can end it in time.
        std::future<void> waited = std::async(std::launch::async, [] { kbd_wait_ms(20000); });
        if (round % 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        press('x');
        const bool woke = waited.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(woke) << "round " << round << ": the queued key did not end the wait";
        waited.wait();
        EXPECT_EQ(inkey(), "x");
        if (!woke) break;
    }
    const auto before = std::chrono::steady_clock::now();
    kbd_wait_ms(100);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100))
        << "a wait without a key returned early";
    platform_install(&vp);
}

// A wait for the player reads as a 10 ms poll would: on a virtual clock each wait with nothing
// queued is exactly one poll long, however long the wait has lasted, and a key already queued
// costs no time at all. The goldens and the game's time rules rest on this.
TEST_F(Keys, a_wait_for_the_player_takes_a_poll_of_virtual_time_or_none_with_a_key) {
    for (int empty_polls : {0, 1, kbd_polls_at_pace, 7, 5000}) {
        const int64_t before = vp.now_ms;
        kbd_wait_poll(empty_polls);
        EXPECT_EQ(vp.now_ms - before, kbd_poll_ms) << "after " << empty_polls << " empty polls";
    }
    press('q');
    const int64_t before = vp.now_ms;
    kbd_wait_poll(0);
    kbd_wait_poll(9);
    EXPECT_EQ(vp.now_ms, before);
    EXPECT_EQ(inkey(), "q");
    // A pending error makes the wait end at once: it still lasts its poll, so that line input
    // does not spin while nothing can be read.
    err_state().pending = 5;
    kbd_wait_poll(9);
    EXPECT_EQ(vp.now_ms, before + kbd_poll_ms);
    err_state().pending = 0;
}

// In real time the reads right after the wait begins come at the poll's pace and the rest wait
// long; whichever the wait, a key from another thread or the stop ends it at once (the waits
// here are stretched beyond the test's patience, so only the wake can end them in time).
TEST_F(Keys, a_wait_for_the_player_sleeps_after_its_first_polls_and_a_key_or_the_stop_wakes_it) {
    StretchedWaits real;
    platform_install(&real);
    const auto waits_begun = [&](size_t n) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (real.asked().size() < n && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };
    size_t waits = 0;
    for (int empty_polls : {0, kbd_polls_at_pace - 1, kbd_polls_at_pace, 40}) {
        std::future<void> waited =
            std::async(std::launch::async, [=] { kbd_wait_poll(empty_polls); });
        waits_begun(++waits);
        press('x');
        EXPECT_EQ(waited.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "a key did not end the wait after " << empty_polls << " empty polls";
        waited.wait();
        EXPECT_EQ(inkey(), "x");
    }
    const std::vector<int> asked = real.asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], kbd_poll_ms);
    EXPECT_EQ(asked[1], kbd_poll_ms);
    EXPECT_GE(asked[2], 50 * kbd_poll_ms) << "a prompt left alone still polls";
    EXPECT_GE(asked[3], 50 * kbd_poll_ms);

    std::future<void> stopped = std::async(std::launch::async, [] { kbd_wait_poll(40); });
    waits_begun(5);
    process_flags().stop = 1;
    kbd_wake_waits();
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the stop did not end the wait";
    stopped.wait();
    process_flags().stop = 0;
    platform_install(&vp);
}

TEST_F(Keys, keys_cross_from_the_window_thread_to_the_program_thread_in_order) {
    constexpr int total = 3000;
    // Both waits are bounded in real time, so that a lost key fails the test instead of
    // hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto timed_out = [&] { return std::chrono::steady_clock::now() > limit; };
    std::thread window([&] {
        for (int i = 0; i < total; ++i) {
            // Never more than the ring holds, so nothing is dropped.
            if (i % 15 == 0)
                while (!kbd_queue_empty()) {
                    if (timed_out()) return;
                    std::this_thread::yield();
                }
            press(static_cast<uint8_t>('a' + i % 26));
        }
    });
    std::string got;
    while (static_cast<int>(got.size()) < total && !timed_out()) {
        const uint32_t level = rts_temp_level();
        RtString* s = kbd_inkey();
        if (s->len == 1) got += static_cast<char>(s->data[0]);
        rts_release_temps(level);
    }
    window.join();
    std::string want;
    for (int i = 0; i < total; ++i)
        want += static_cast<char>('a' + i % 26);
    EXPECT_EQ(got, want);
}

TEST_F(Keys, held_keys_stay_consistent_when_the_host_thread_changes_them_too) {
    std::thread host([] {
        for (int i = 0; i < 2000; ++i) {
            kbd_held_add(key_scroll_lock_on);
            kbd_held_remove(key_scroll_lock_on);
            key_down(key_caps_lock);
            key_up(key_caps_lock);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        key_down(key_left_shift);
        key_up(key_left_shift);
    }
    host.join();
    std::lock_guard<std::mutex> hold(kbd_state().held.lock);
    EXPECT_TRUE(kbd_state().held.codes.empty());
}

} // namespace
