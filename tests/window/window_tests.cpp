// SPDX-License-Identifier: GPL-3.0-or-later
// The window side without a window: key translation into the runtime's key path, the window
// events, letting go of stale modifiers, the key watcher's records and the presentation's use
// of the frame ring through a recording target.
#include "base/flags.h"
#include "frontends/window/window.h"
#include "frontends/window/x11_key_watcher.h"
#include "input/keys.h"
#include "screen/compose.h"
#include "screen/text_screen.h"
#include "tests/flags_fixture.h"
#include "values/rt_string.h"

#include <GL/freeglut.h>
#include <X11/keysym.h>

#include <iterator>
#include <mutex>
#include <set>

#include <string>
#include <vector>

namespace {

unsigned modifiers_now = 0;
unsigned held_modifiers() {
    return modifiers_now;
}

class Window : public VirtualWorld {
  protected:
    Window() {
        vp.record_sleeps = false;
        key_watch_reset();
        window_reset();
        modifiers_now = 0;
        window_set_modifier_source(held_modifiers);
    }
    ~Window() override {
        window_reset();
        key_watch_reset();
    }

    static std::string inkey() {
        RtString* s = kbd_inkey();
        return std::string(reinterpret_cast<const char*>(s->data), s->len);
    }
};

TEST(WindowKeyTables, character_keys_become_runtime_codes) {
    constexpr unsigned shift = window_mod_shift, ctrl = window_mod_ctrl, alt = window_mod_alt;
    struct Row {
        const char* what;
        uint32_t delivered;
        unsigned modifiers;
        int plain;
        uint32_t code;
    } rows[] = {
        {"a", 'a', 0, -1, 'a'},
        {"A with Shift", 'A', shift, -1, 'A'},
        {"Ctrl+A as the letter", 1, ctrl, -1, 'a'},
        {"Ctrl+Shift+A as the capital", 1, ctrl | shift, -1, 'A'},
        {"Ctrl+Z", 26, ctrl, -1, 'z'},
        {"Ctrl+Enter as 10 becomes Enter", 10, ctrl, -1, 13},
        {"Enter alone", 13, 0, -1, 13},
        {"line feed without Ctrl stays", 10, 0, -1, 10},
        {"Delete", 127, 0, -1, 0x5300},
        {"Ctrl+Delete", 127, ctrl, -1, 0x5300},
        {"Alt+a unchanged", 'a', alt, -1, 'a'},
        {"high bits dropped", 0x141, 0, -1, 'A'},
        {"Esc", 27, 0, -1, 27},
        // Ctrl+Enter and Ctrl+M both come as 13 from X11: the key watcher's plain names the key.
        {"Ctrl+Enter as 13 (X11)", 13, ctrl, 13, 13},
        {"Ctrl+M as 13 (X11)", 13, ctrl, 'm', 'm'},
        {"Ctrl+13 unknown to the watcher is M", 13, ctrl, -1, 'm'},
        // Every other Ctrl key follows the core's rule for control characters.
        {"Ctrl+Space as 0", 0, ctrl, -1, ' '},
        {"Ctrl+2 as 0 cannot be told from Ctrl+Space", 0, ctrl | shift, -1, ' '},
        {"Ctrl+8 as 127 is Delete", 127, ctrl, -1, 0x5300},
        {"Ctrl+backslash as 28", 28, ctrl, -1, '\\'},
        {"Ctrl+Esc as 27 stays Esc", 27, ctrl, -1, 27},
        {"Ctrl+Backspace as 8 is Ctrl+H", 8, ctrl, -1, 'h'},
        {"Ctrl+Tab as 9 is Ctrl+I", 9, ctrl, -1, 'i'},
        {"a plain for another code is not used", 8, ctrl, 8, 'h'},
    };
    for (const Row& r : rows)
        EXPECT_EQ(window_ascii_key(r.delivered, r.modifiers, r.plain), r.code) << r.what;
}

// What freeglut's special keys become for the game: each key of the PC's extended keys reads
// as NUL and its own scan code, each modifier is held on its side, and a code freeglut does
// not define reaches nothing.
TEST_F(Window, every_special_key_reaches_the_game_as_its_own_key_and_no_other_code_does) {
    const std::string nul(1, '\0');
    const int extended[] = {GLUT_KEY_F1,      GLUT_KEY_F2,        GLUT_KEY_F3,    GLUT_KEY_F4,
                            GLUT_KEY_F5,      GLUT_KEY_F6,        GLUT_KEY_F7,    GLUT_KEY_F8,
                            GLUT_KEY_F9,      GLUT_KEY_F10,       GLUT_KEY_F11,   GLUT_KEY_F12,
                            GLUT_KEY_LEFT,    GLUT_KEY_UP,        GLUT_KEY_RIGHT, GLUT_KEY_DOWN,
                            GLUT_KEY_PAGE_UP, GLUT_KEY_PAGE_DOWN, GLUT_KEY_HOME,  GLUT_KEY_END,
                            GLUT_KEY_INSERT,  GLUT_KEY_DELETE};
    std::set<std::string> read;
    for (int k : extended) {
        on_key_special(k, 1);
        on_key_special(k, 0);
        const std::string got = inkey();
        EXPECT_TRUE(got.size() == 2 && got[0] == '\0') << k;
        EXPECT_TRUE(read.insert(got).second) << k << " reads as another key does";
    }
    // A few that a player would notice swapped.
    const struct {
        int glut;
        uint32_t key;
    } anchors[] = {{GLUT_KEY_F1, key_f1},           {GLUT_KEY_F12, key_f12},
                   {GLUT_KEY_UP, key_arrow_up},     {GLUT_KEY_DOWN, key_arrow_down},
                   {GLUT_KEY_LEFT, key_arrow_left}, {GLUT_KEY_RIGHT, key_arrow_right},
                   {GLUT_KEY_DELETE, key_delete}};
    for (const auto& a : anchors) {
        on_key_special(a.glut, 1);
        on_key_special(a.glut, 0);
        EXPECT_EQ(inkey(), nul + static_cast<char>(a.key >> 8)) << a.glut;
    }
    const struct {
        int glut;
        uint32_t held;
    } modifiers[] = {{GLUT_KEY_SHIFT_L, key_left_shift}, {GLUT_KEY_SHIFT_R, key_right_shift},
                     {GLUT_KEY_CTRL_L, key_left_ctrl},   {GLUT_KEY_CTRL_R, key_right_ctrl},
                     {GLUT_KEY_ALT_L, key_left_alt},     {GLUT_KEY_ALT_R, key_right_alt}};
    for (const auto& m : modifiers) {
        on_key_special(m.glut, 1);
        EXPECT_TRUE(is_held(m.held)) << m.glut;
        EXPECT_EQ(inkey(), "") << m.glut;
        on_key_special(m.glut, 0);
        EXPECT_FALSE(is_held(m.held)) << m.glut;
    }
    std::set<int> known(std::begin(extended), std::end(extended));
    for (const auto& m : modifiers)
        known.insert(m.glut);
    for (int k = -1; k <= 300; ++k) {
        if (known.count(k)) continue;
        on_key_special(k, 1);
        EXPECT_EQ(inkey(), "") << k;
        on_key_special(k, 0);
    }
    std::lock_guard<std::mutex> hold(kbd_state().held.lock);
    EXPECT_TRUE(kbd_state().held.codes.empty());
}

// Presses as freeglut reports them reach the key queue as the game will read them.
TEST_F(Window, keys_from_the_callbacks_reach_the_queue_through_the_key_side) {
    const std::string nul(1, '\0');
    on_key_ascii('a', 1);
    on_key_ascii('a', 0);
    EXPECT_EQ(inkey(), "a");

    // Ctrl+A: freeglut sends the Ctrl key, then code 1 with Ctrl held.
    on_key_special(GLUT_KEY_CTRL_L, 1);
    modifiers_now = window_mod_ctrl;
    on_key_ascii(1, 1);
    on_key_ascii(1, 0);
    EXPECT_FALSE(is_held('a'));
    EXPECT_EQ(inkey(), "\x01");
    // Ctrl+Enter as the Part's window layer gives it (10): Enter's Ctrl value, a line feed.
    on_key_ascii(10, 1);
    EXPECT_EQ(inkey(), "\n");
    on_key_ascii(10, 0);
    modifiers_now = 0;
    on_key_special(GLUT_KEY_CTRL_L, 0);
    EXPECT_FALSE(is_held(key_left_ctrl));

    on_key_ascii(127, 1);
    EXPECT_EQ(inkey(), nul + "S");
    on_key_special(GLUT_KEY_DELETE, 1); // keypad Delete
    EXPECT_EQ(inkey(), nul + "S");
    on_key_special(GLUT_KEY_UP, 1);
    EXPECT_EQ(inkey(), nul + "H");
    on_key_special(13, 1); // not in the table
    EXPECT_EQ(inkey(), "");
}

TEST_F(Window, ctrl_release_lets_go_of_the_code_its_press_was_sent_as) {
    key_watch_press(36, XK_Return, true, 13, 13); // what the watcher saw: Ctrl+Enter
    modifiers_now = window_mod_ctrl;
    on_key_ascii(13, 1); // no watcher thread: the rule says Ctrl+M, the letter m
    EXPECT_TRUE(is_held('m'));
    on_key_ascii(13, 0);
    EXPECT_FALSE(is_held('m'));
    EXPECT_FALSE(is_held(13));
}

// The host let go of Ctrl (the keyboard has it up by now) while the window thread still works
// through keys typed with it: those keys keep their Ctrl, and a pause is not ended by that.
TEST_F(Window, keys_keep_the_modifiers_they_were_typed_with) {
    modifiers_now = window_mod_ctrl;
    on_key_ascii(2, 1); // Ctrl+B, with HeldKeys not knowing Ctrl
    on_key_ascii(2, 0);
    EXPECT_TRUE(is_held(key_left_ctrl));
    EXPECT_EQ(inkey(), "\x02");
    key_up(key_left_ctrl);

    process_flags().pause = 1;
    on_key_special(GLUT_KEY_UP, 1); // Ctrl+Up while paused: ends the pause, is not queued
    EXPECT_EQ(process_flags().pause, 0);
    EXPECT_EQ(inkey(), "");
    on_key_special(GLUT_KEY_UP, 1);
    EXPECT_EQ(inkey(), std::string(1, '\0') + "\x8D"); // Ctrl+Up
    modifiers_now = 0;
}

TEST_F(Window, window_events_close_pause_and_break) {
    EXPECT_EQ(on_window_event(1, 0, 0), 0);
    EXPECT_EQ(process_flags().exit_request.load() & 1, 1u);

    EXPECT_EQ(on_window_event(2, key_pause, 1), 0);
    EXPECT_EQ(process_flags().pause.load() & 1, 1);
    EXPECT_EQ(process_flags().attention.load(), 1);
    EXPECT_EQ(on_window_event(2, key_pause, -1), 0);
    EXPECT_FALSE(is_held(key_pause));
    // The next key only ends the pause.
    on_key_ascii('x', 1);
    EXPECT_EQ(process_flags().pause.load() & 1, 0);
    EXPECT_EQ(inkey(), "");

    EXPECT_EQ(on_window_event(2, key_break, 1), 0);
    EXPECT_EQ(process_flags().end.load(), 1);
    EXPECT_EQ(on_window_event(2, key_break, 0), 0);

    EXPECT_EQ(on_window_event(2, 'a', 1), -1);
    EXPECT_EQ(on_window_event(3, 5, -2), 0);
    EXPECT_EQ(on_window_event(4, 0, 0), -1);
    EXPECT_EQ(on_window_event(0, 0, 0), -1);
}

TEST_F(Window, modifiers_released_elsewhere_are_let_go_and_held_ones_kept) {
    key_down(key_left_alt);
    key_down(key_right_ctrl);
    key_down(key_left_shift);
    vp.keys.left_shift = true; // still down; Alt and Ctrl went up in another window
    window_release_stale_modifiers();
    EXPECT_FALSE(is_held(key_left_alt));
    EXPECT_FALSE(is_held(key_right_ctrl));
    EXPECT_TRUE(is_held(key_left_shift));
    // Letters are plain again, not Alt codes that line input would drop.
    key_down('q');
    EXPECT_EQ(inkey(), "q");
}

TEST(KeyWatch, pause_and_break_are_reported_pressed_and_released_by_key) {
    key_watch_reset();
    key_watch_press(127, XK_Pause, false, -1, -1);
    key_watch_press(127, XK_Pause, false, -1, -1); // a repeat
    key_watch_release(127);
    key_watch_press(127, XK_Break, true, -1, -1); // Ctrl+Pause
    key_watch_release(127);                       // Ctrl was let go first: still Break
    key_watch_press(38, XK_a, false, 'a', 'a');
    key_watch_release(38);
    const std::vector<WatchedWindowEvent> got = key_watch_take_window_events();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].code, key_pause);
    EXPECT_EQ(got[0].direction, 1);
    EXPECT_EQ(got[1].code, key_pause);
    EXPECT_EQ(got[1].direction, -1);
    EXPECT_EQ(got[2].code, key_break);
    EXPECT_EQ(got[2].direction, 1);
    EXPECT_EQ(got[3].code, key_break);
    EXPECT_EQ(got[3].direction, -1);
    EXPECT_TRUE(key_watch_take_window_events().empty());
}

TEST(KeyWatch, ctrl_presses_giving_13_are_taken_in_the_order_they_came) {
    key_watch_reset();
    key_watch_press(36, XK_Return, true, 13, 13);  // Ctrl+Enter
    key_watch_press(11, XK_2, true, 0, '2');       // other Ctrl keys are not recorded
    key_watch_press(58, XK_m, true, 13, 'm');      // Ctrl+M
    key_watch_press(36, XK_Return, false, 13, 13); // Enter without Ctrl: not recorded
    key_watch_press(58, XK_m, true, 13, 'm');      // held: repeats too
    EXPECT_EQ(key_watch_take_ctrl_return(), 13);
    EXPECT_EQ(key_watch_take_ctrl_return(), 'm');
    EXPECT_EQ(key_watch_take_ctrl_return(), 'm');
    // A press the watcher did not see is unknown, and the next one still matches its own.
    EXPECT_EQ(key_watch_take_ctrl_return(), -1);
    key_watch_press(36, XK_Return, true, 13, 13);
    EXPECT_EQ(key_watch_take_ctrl_return(), 13);
}

// In a burst longer than the records kept, the oldest go: those presses are unknown, and the
// newer ones keep their own answers instead of taking an older press's.
TEST(KeyWatch, a_burst_past_the_records_kept_loses_only_the_oldest) {
    key_watch_reset();
    constexpr int burst = 5000;
    for (int i = 0; i < burst; ++i)
        key_watch_press(i % 2 ? 58 : 36, i % 2 ? XK_m : XK_Return, true, 13, i % 2 ? 'm' : 13);
    int unknown = 0, right = 0;
    for (int i = 0; i < burst; ++i) {
        const int plain = key_watch_take_ctrl_return();
        if (plain == -1) {
            ++unknown;
            EXPECT_EQ(right, 0) << "an unknown press after known ones, at " << i;
        } else {
            right += plain == (i % 2 ? 'm' : 13);
        }
    }
    EXPECT_GT(unknown, 0);
    EXPECT_EQ(unknown + right, burst);
}

TEST(KeyWatch, scroll_lock_presses_are_counted_once_per_press) {
    key_watch_reset();
    key_watch_press(78, XK_Scroll_Lock, false, -1, -1);
    key_watch_press(78, XK_Scroll_Lock, false, -1, -1); // repeat
    key_watch_release(78);
    EXPECT_EQ(key_watch_scroll_presses(), 1u);
    key_watch_press(78, XK_Scroll_Lock, false, -1, -1);
    EXPECT_EQ(key_watch_scroll_presses(), 2u);
    // Focus lost while the key was down: its release was never seen, the next press counts.
    key_watch_focus_in();
    EXPECT_TRUE(key_watch_take_focus_regained());
    EXPECT_FALSE(key_watch_take_focus_regained());
    key_watch_press(78, XK_Scroll_Lock, false, -1, -1);
    EXPECT_EQ(key_watch_scroll_presses(), 3u);
}

// A stand-in for freeglut and GL that records what present_frame asks of it.
class RecordingTarget : public PresentTarget {
  public:
    void request_size(int w, int h) override { requests.push_back({w, h}); }
    void draw(const uint32_t* p, int w, int h, int top, int bottom, int scale, int cw,
              int ch) override {
        draws.push_back({w, h, top, bottom, scale, cw, ch});
        drawn = p;
    }
    void swap() override { ++swaps; }

    struct Size {
        int w, h;
    };
    struct Draw {
        int w, h, top, bottom, scale, cw, ch;
    };
    std::vector<Size> requests;
    std::vector<Draw> draws;
    const uint32_t* drawn = nullptr;
    int swaps = 0;
};

class Present : public Window {
  protected:
    Present() {
        compose_init();
        window_set_target(&target);
    }

    // A new frame with a changed cell.
    void compose_new() {
        cell_store(txt_display_page()->cell(1, 1), TextCell{++code, 7});
        compose_frame();
    }

    RecordingTarget target;
    uint8_t code = 'a';
};

TEST_F(Present, before_the_first_frame_nothing_is_drawn) {
    present_frame();
    on_reshape(1024, 552);
    present_frame();
    EXPECT_TRUE(target.draws.empty());
    EXPECT_TRUE(target.requests.empty());
    EXPECT_EQ(target.swaps, 0);
}

TEST_F(Present, newest_frame_is_drawn_once_and_its_elders_superseded) {
    compose_new();
    compose_new();
    compose_new();
    present_frame();
    FrameRing& ring = frame_ring();
    const int32_t newest = ring.last_frame.load();
    ASSERT_EQ(target.draws.size(), 1u);
    EXPECT_EQ(target.drawn, ring.slot(newest).pixels);
    EXPECT_EQ(target.swaps, 1);
    EXPECT_TRUE(ring.slot(newest).presented.load());
    EXPECT_TRUE(ring.slot(newest - 2).superseded.load());
    EXPECT_TRUE(ring.slot(newest - 1).superseded.load());
    EXPECT_FALSE(ring.slot(newest).superseded.load());
    // Nothing new: no drawing, no swap.
    present_frame();
    EXPECT_EQ(target.draws.size(), 1u);
    EXPECT_EQ(target.swaps, 1);
    // A reshape draws the same frame again.
    on_reshape(640, 400);
    present_frame();
    EXPECT_EQ(target.draws.size(), 2u);
}

// The window is handed the rows that differ from what it drew last, so that it sends only
// them: the whole first frame, the union of every frame composed since, none for the same
// frame drawn again, and only the cursor cell's rows when only the blink changed.
TEST_F(Present, each_draw_names_the_rows_changed_since_the_frame_drawn_before) {
    compose_new();
    present_frame();
    ASSERT_EQ(target.draws.size(), 1u);
    EXPECT_EQ(target.draws[0].top, 0);
    EXPECT_EQ(target.draws[0].bottom, 399);
    compose_new();
    present_frame();
    EXPECT_EQ(target.draws[1].top, 0);
    EXPECT_EQ(target.draws[1].bottom, 15);
    // Two frames before the next draw: the rows of both.
    cell_store(txt_display_page()->cell(3, 5), TextCell{'q', 7});
    compose_frame();
    cell_store(txt_display_page()->cell(2, 9), TextCell{'r', 7});
    compose_frame();
    present_frame();
    EXPECT_EQ(target.draws[2].top, 16);
    EXPECT_EQ(target.draws[2].bottom, 47);
    on_reshape(640, 400);
    present_frame();
    ASSERT_EQ(target.draws.size(), 4u);
    EXPECT_GT(target.draws[3].top, target.draws[3].bottom) << "the same frame drawn again";
    // The blink alone: the cursor's cell.
    txt_display_page()->cursor_visible = 1;
    txt_display_page()->cursor_row = 10;
    txt_display_page()->cursor_col = 20;
    compose_frame();
    present_frame();
    process_flags().frame_counter = 8;
    compose_frame();
    present_frame();
    ASSERT_EQ(target.draws.size(), 6u);
    EXPECT_EQ(target.draws[5].top, 9 * 16);
    EXPECT_EQ(target.draws[5].bottom, 10 * 16 - 1);
}

TEST_F(Present, window_snaps_back_to_the_frame_size_and_asks_only_once_per_change) {
    on_reshape(1024, 552); // the window as created
    compose_new();
    present_frame();
    ASSERT_EQ(target.requests.size(), 1u);
    EXPECT_EQ(target.requests[0].w, 640);
    EXPECT_EQ(target.requests[0].h, 400);
    // Drawn at the top left meanwhile, into the larger client area.
    ASSERT_EQ(target.draws.size(), 1u);
    EXPECT_EQ(target.draws[0].cw, 1024);
    // A window manager that refuses the size (same size reported again) is not pestered.
    on_reshape(1024, 552);
    present_frame();
    compose_new();
    present_frame();
    EXPECT_EQ(target.requests.size(), 1u);
    // The user drags the border: asked again.
    on_reshape(700, 450);
    present_frame();
    EXPECT_EQ(target.requests.size(), 2u);
    on_reshape(640, 400);
    compose_new();
    present_frame();
    EXPECT_EQ(target.requests.size(), 2u);
    EXPECT_EQ(target.draws.back().cw, 640);
}

// At scale 2 the window snaps back to twice the frame's size, and the frame is drawn at that
// scale once the client area has it.
TEST_F(Present, at_a_scale_the_window_is_the_frame_size_times_the_scale) {
    window_state().scale = 2;
    on_reshape(1024, 552);
    compose_new();
    present_frame();
    ASSERT_EQ(target.requests.size(), 1u);
    EXPECT_EQ(target.requests[0].w, 1280);
    EXPECT_EQ(target.requests[0].h, 800);
    on_reshape(1280, 800);
    present_frame();
    EXPECT_EQ(target.requests.size(), 1u);
    ASSERT_FALSE(target.draws.empty());
    const RecordingTarget::Draw& d = target.draws.back();
    EXPECT_EQ(d.w, 640);
    EXPECT_EQ(d.h, 400);
    EXPECT_EQ(d.scale, 2);
    EXPECT_EQ(d.cw, 1280);
    // Dragged to the 1x size, it is asked back to 2x.
    on_reshape(640, 400);
    present_frame();
    ASSERT_EQ(target.requests.size(), 2u);
    EXPECT_EQ(target.requests[1].w, 1280);
}

TEST(WindowScale, auto_picks_the_largest_whole_scale_that_fits_85_percent_of_the_screen) {
    const struct {
        int width, height, scale;
    } screens[] = {
        {1920, 1080, 2},
        {2560, 1440, 3},
        {1366, 768, 1},
        {3840, 2160, 4},
        {5120, 2880, 4},
        {1280, 1024, 1},
        {1600, 900, 1},
        {2560, 1080, 2},
        {800, 600, 1},
        {0, 0, 1},
        // Either side of the 85 % edge: 4x with its frame is 2568 x 1620.
        {3200, 1800, 3},
        {4000, 1906, 4},
        {4000, 1905, 3},
        {3022, 2400, 4},
        {3021, 2400, 3},
    };
    for (const auto& s : screens)
        EXPECT_EQ(window_auto_scale(s.width, s.height), s.scale) << s.width << "x" << s.height;
}

TEST_F(Present, while_paused_frames_are_drawn_but_never_swapped_in) {
    compose_new();
    present_frame();
    EXPECT_EQ(target.swaps, 1);
    process_flags().pause = 1;
    compose_new();
    present_frame();
    compose_new();
    present_frame();
    EXPECT_EQ(target.swaps, 1);
    process_flags().pause = 0;
    compose_new();
    present_frame();
    EXPECT_EQ(target.swaps, 2);
}

} // namespace
