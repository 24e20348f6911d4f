// SPDX-License-Identifier: GPL-3.0-or-later
// The key watcher and the keyboard state on a private Xvfb server: keys sent with XTest to a
// plain X window that the watcher listens to.
// GoogleTest goes first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gtest/gtest.h>

#include "frontends/window/x11.h"
#include "frontends/window/x11_key_watcher.h"
#include "tests/xvfb_fixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// The watcher's thread and the test both use Xlib.
const Status xlib_threads = XInitThreads();

// Polls until done() holds, for at most a generous 20 seconds.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class KeyWatcherOnX : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new XvfbServer;
        ASSERT_TRUE(server->ready());
        ASSERT_NE(xlib_threads, 0);
        d = XOpenDisplay(server->display().c_str());
        ASSERT_NE(d, nullptr);
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0);
        XSelectInput(d, window, ExposureMask);
        XMapWindow(d, window);
        XEvent e;
        XWindowEvent(d, window, ExposureMask, &e); // mapped and viewable
        XSetInputFocus(d, window, RevertToParent, CurrentTime);
        XSync(d, False);
        ASSERT_TRUE(key_watcher_start(window));
    }
    static void TearDownTestSuite() {
        key_watcher_stop();
        if (d) XCloseDisplay(d);
        delete server;
    }
    void SetUp() override {
        // Events of the previous test are read and forgotten.
        XSync(d, False);
        key_watcher_pump();
        key_watch_reset();
    }

    static void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime);
        XSync(d, False);
    }
    static void tap(KeySym sym, KeySym modifier = NoSymbol) {
        if (modifier != NoSymbol) key(modifier, true);
        key(sym, true);
        key(sym, false);
        if (modifier != NoSymbol) key(modifier, false);
    }

    static inline XvfbServer* server = nullptr;
    static inline Display* d = nullptr;
    static inline Window window = 0;
};

TEST_F(KeyWatcherOnX, pause_and_ctrl_break_are_seen_pressed_and_released) {
    tap(XK_Pause);
    tap(XK_Pause, XK_Control_L);
    std::vector<WatchedWindowEvent> seen;
    ASSERT_TRUE(eventually([&] {
        for (const WatchedWindowEvent& e : key_watch_take_window_events())
            seen.push_back(e);
        return seen.size() >= 4;
    }));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].code, 100019u);
    EXPECT_EQ(seen[0].direction, 1);
    EXPECT_EQ(seen[1].code, 100019u);
    EXPECT_EQ(seen[1].direction, -1);
    EXPECT_EQ(seen[2].code, 100318u);
    EXPECT_EQ(seen[2].direction, 1);
    EXPECT_EQ(seen[3].code, 100318u);
    EXPECT_EQ(seen[3].direction, -1);
}

TEST_F(KeyWatcherOnX, ctrl_return_and_ctrl_m_are_told_apart_by_their_key) {
    tap(XK_Return, XK_Control_L);
    tap(XK_2, XK_Control_L);
    tap(XK_m, XK_Control_L);
    // freeglut delivers both as 13; one round trip brings the watcher's copies, in order.
    EXPECT_EQ(key_watcher_ctrl_return_plain(), 13);
    EXPECT_EQ(key_watcher_ctrl_return_plain(), 'm');
    EXPECT_EQ(key_watcher_ctrl_return_plain(), -1);
}

TEST_F(KeyWatcherOnX, scroll_lock_toggles_with_each_press_in_the_window) {
    const bool before = x11_keyboard_state().scroll_lock_on;
    tap(XK_Scroll_Lock);
    ASSERT_TRUE(eventually([] { return key_watch_scroll_presses() == 1; }));
    EXPECT_NE(x11_keyboard_state().scroll_lock_on, before);
    tap(XK_Scroll_Lock);
    ASSERT_TRUE(eventually([] { return key_watch_scroll_presses() == 2; }));
    EXPECT_EQ(x11_keyboard_state().scroll_lock_on, before);
}

TEST_F(KeyWatcherOnX, keyboard_query_shows_held_modifiers_by_side_and_locks) {
    key(XK_Shift_L, true);
    key(XK_Control_R, true);
    KeyboardState s = x11_keyboard_query();
    EXPECT_TRUE(s.left_shift);
    EXPECT_TRUE(s.right_ctrl);
    EXPECT_FALSE(s.right_shift);
    EXPECT_FALSE(s.left_alt);
    key(XK_Shift_L, false);
    key(XK_Control_R, false);
    s = x11_keyboard_query();
    EXPECT_FALSE(s.left_shift);
    EXPECT_FALSE(s.right_ctrl);

    const bool caps = s.caps_lock_on;
    tap(XK_Caps_Lock);
    EXPECT_TRUE(eventually([&] { return x11_keyboard_query().caps_lock_on != caps; }));
    tap(XK_Caps_Lock);
    EXPECT_TRUE(eventually([&] { return x11_keyboard_query().caps_lock_on == caps; }));
}

// While the watcher runs, the state comes from its XKB events: the locks and held modifiers
// follow the keyboard without a question to the server.
TEST_F(KeyWatcherOnX, keyboard_state_follows_the_watcher_s_xkb_events) {
    unsigned indicators = 0;
    bool shift = false, ctrl = false, alt = false;
    ASSERT_TRUE(key_watch_keyboard(indicators, shift, ctrl, alt));
    const bool caps = x11_keyboard_state().caps_lock_on;
    for (const KeySym modifier : {XK_Shift_R, XK_Control_L, XK_Alt_L}) {
        key(modifier, true);
        EXPECT_TRUE(eventually([&] {
            const KeyboardState s = x11_keyboard_state();
            return modifier == XK_Shift_R     ? s.right_shift
                   : modifier == XK_Control_L ? s.left_ctrl
                                              : s.left_alt;
        })) << XKeysymToString(modifier);
        key(modifier, false);
        EXPECT_TRUE(eventually([] {
            const KeyboardState s = x11_keyboard_state();
            return !s.left_shift && !s.right_shift && !s.left_ctrl && !s.right_ctrl &&
                   !s.left_alt && !s.right_alt;
        })) << XKeysymToString(modifier);
    }
    tap(XK_Caps_Lock);
    EXPECT_TRUE(eventually([&] { return x11_keyboard_state().caps_lock_on != caps; }));
    tap(XK_Caps_Lock);
    EXPECT_TRUE(eventually([&] { return x11_keyboard_state().caps_lock_on == caps; }));
    const bool num = x11_keyboard_state().num_lock_on;
    tap(XK_Num_Lock);
    EXPECT_TRUE(eventually([&] { return x11_keyboard_state().num_lock_on != num; }));
    tap(XK_Num_Lock);
    EXPECT_TRUE(eventually([&] { return x11_keyboard_state().num_lock_on == num; }));
}

// The host thread asks about the keyboard while the window thread starts the watcher: what it
// reads once the keyboard is known (the Alt keys' modifier bits among it) was set before.
TEST_F(KeyWatcherOnX, the_keyboard_becomes_known_to_a_thread_already_asking) {
    key_watcher_stop();
    std::atomic<bool> known{false};
    std::thread host([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        unsigned indicators = 0;
        bool shift = false, ctrl = false, alt = true;
        while (std::chrono::steady_clock::now() < limit) {
            if (key_watch_keyboard(indicators, shift, ctrl, alt)) {
                known = !alt && !shift && !ctrl;
                return;
            }
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(key_watcher_start(window));
    host.join();
    EXPECT_TRUE(known);
}

// "Caps Lock as Ctrl" and the like: a second key bound to Control. Held, it is a held Ctrl,
// although the first key with the symbol Control_L is up.
TEST_F(KeyWatcherOnX, a_second_key_bound_to_control_is_a_held_ctrl) {
    int first = 0, last = 0;
    XDisplayKeycodes(d, &first, &last);
    KeyCode spare = 0;
    for (int code = last; code >= first && !spare; --code) {
        int per_code = 0;
        KeySym* syms = XGetKeyboardMapping(d, static_cast<KeyCode>(code), 1, &per_code);
        bool empty = true;
        for (int i = 0; i < per_code; ++i)
            empty = empty && syms[i] == NoSymbol;
        XFree(syms);
        if (empty) spare = static_cast<KeyCode>(code);
    }
    ASSERT_NE(spare, 0);
    KeySym control = XK_Control_L;
    XChangeKeyboardMapping(d, spare, 1, &control, 1);
    XModifierKeymap* map = XGetModifierMapping(d);
    map = XInsertModifiermapEntry(map, spare, ControlMapIndex);
    ASSERT_TRUE(eventually([&] { return XSetModifierMapping(d, map) == MappingSuccess; }));
    XFreeModifiermap(map);
    XSync(d, False);

    XTestFakeKeyEvent(d, spare, True, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(x11_keyboard_query().left_ctrl);
    EXPECT_TRUE(eventually([] { return x11_keyboard_state().left_ctrl; }));
    XTestFakeKeyEvent(d, spare, False, CurrentTime);
    XSync(d, False);
    EXPECT_FALSE(x11_keyboard_query().left_ctrl);
    EXPECT_TRUE(eventually([] { return !x11_keyboard_state().left_ctrl; }));

    map = XGetModifierMapping(d);
    map = XDeleteModifiermapEntry(map, spare, ControlMapIndex);
    EXPECT_TRUE(eventually([&] { return XSetModifierMapping(d, map) == MappingSuccess; }));
    XFreeModifiermap(map);
    KeySym nothing = NoSymbol;
    XChangeKeyboardMapping(d, spare, 1, &nothing, 1);
    XSync(d, False);
}

TEST_F(KeyWatcherOnX, focus_coming_back_is_reported) {
    XSetInputFocus(d, DefaultRootWindow(d), RevertToParent, CurrentTime);
    XSync(d, False);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(eventually([] {
        key_watcher_pump();
        return key_watch_take_focus_regained();
    }));
}

} // namespace
