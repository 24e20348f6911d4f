// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keys: freeglut's key events, with the modifiers they were typed with, turned into
// the runtime's key events, and what the key watcher saw handed over before them.
#include "base/platform.h"
#include "frontends/window/window.h"
#include "frontends/window/window_internal.h"
#include "frontends/window/x11_key_watcher.h"
#include "input/keys.h"
#include "runtime/front_end.h"

#include <GL/freeglut.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

// freeglut's special-key codes and the runtime codes they become.
struct SpecialKey {
    int glut;
    uint32_t code;
};
constexpr std::array<SpecialKey, 28> special_keys{{
    {GLUT_KEY_F1, key_f1},
    {GLUT_KEY_F2, key_f2},
    {GLUT_KEY_F3, key_f3},
    {GLUT_KEY_F4, key_f4},
    {GLUT_KEY_F5, key_f5},
    {GLUT_KEY_F6, key_f6},
    {GLUT_KEY_F7, key_f7},
    {GLUT_KEY_F8, key_f8},
    {GLUT_KEY_F9, key_f9},
    {GLUT_KEY_F10, key_f10},
    {GLUT_KEY_F11, key_f11},
    {GLUT_KEY_F12, key_f12},
    {GLUT_KEY_LEFT, key_arrow_left},
    {GLUT_KEY_UP, key_arrow_up},
    {GLUT_KEY_RIGHT, key_arrow_right},
    {GLUT_KEY_DOWN, key_arrow_down},
    {GLUT_KEY_PAGE_UP, key_page_up},
    {GLUT_KEY_PAGE_DOWN, key_page_down},
    {GLUT_KEY_HOME, key_home},
    {GLUT_KEY_END, key_end},
    {GLUT_KEY_INSERT, key_insert},
    // The keypad's Delete (Num Lock off) comes as a special key; it is the Delete key.
    {GLUT_KEY_DELETE, key_delete},
    {GLUT_KEY_SHIFT_L, key_left_shift},
    {GLUT_KEY_SHIFT_R, key_right_shift},
    {GLUT_KEY_CTRL_L, key_left_ctrl},
    {GLUT_KEY_CTRL_R, key_right_ctrl},
    {GLUT_KEY_ALT_L, key_left_alt},
    {GLUT_KEY_ALT_R, key_right_alt},
}};
static_assert(GLUT_KEY_F1 == 1 && GLUT_KEY_F12 == 12 && GLUT_KEY_LEFT == 100 &&
              GLUT_KEY_INSERT == 108 && GLUT_KEY_DELETE == 111 && GLUT_KEY_SHIFT_L == 112 &&
              GLUT_KEY_ALT_R == 117);

unsigned glut_modifiers() {
    return static_cast<unsigned>(glutGetModifiers());
}
std::atomic<unsigned (*)()> modifier_source{glut_modifiers};

void send_key(uint32_t code, int down) {
    if (down) {
        key_down(code);
    } else {
        key_up(code);
    }
}

} // namespace

// What the key watcher saw goes in before any key that freeglut delivers after it.
void window_take_watched_events() {
    if (!key_watcher_running()) return;
    key_watcher_pump();
    for (const WatchedWindowEvent& e : key_watch_take_window_events())
        on_window_event(window_event_pause_break, static_cast<int>(e.code), e.direction);
    if (key_watch_take_focus_regained()) window_release_stale_modifiers();
}

void window_set_modifier_source(unsigned (*source)()) {
    modifier_source = source ? source : glut_modifiers;
}

uint32_t window_ascii_key(uint32_t code, unsigned modifiers, int plain) {
    code &= 0xFF;
    if (modifiers & window_mod_ctrl) {
        if (code == 13 && plain >= 0) {
            code = static_cast<uint32_t>(plain) & 0xFF;
        } else {
            code = key_of_ctrl_character(code, modifiers & window_mod_shift);
        }
    }
    return code == 127 ? key_delete : code;
}

uint32_t window_special_key(int code) {
    for (const SpecialKey& k : special_keys)
        if (k.glut == code) return k.code;
    return 0;
}

// Held by the window thread from putting an event's modifiers back to sending its key, and by
// the host thread's check for released modifiers: otherwise the check could let go of the
// modifier in between, and a Ctrl+Enter of a backlog would reach the program as Enter.
static std::mutex modifier_lock;

// The modifiers an event was typed with are held, whatever HeldKeys says: the host's check for
// released modifiers reads the keyboard as it is now, and while the window thread works through
// a backlog of events it may have let go of a modifier that these events were still typed
// with. Added without a press, so that a pause is not ended by it. Called with modifier_lock.
static void hold_event_modifiers(unsigned modifiers) {
    const struct {
        unsigned bit;
        uint32_t left, right;
    } pairs[] = {
        {window_mod_shift, key_left_shift, key_right_shift},
        {window_mod_ctrl, key_left_ctrl, key_right_ctrl},
        {window_mod_alt, key_left_alt, key_right_alt},
    };
    bool added = false;
    for (const auto& p : pairs) {
        if ((modifiers & p.bit) && !is_held(p.left) && !is_held(p.right)) {
            kbd_held_add(p.left);
            added = true;
        }
    }
    if (added) kbd_refresh_status();
}

void on_key_ascii(uint32_t code, int down) {
    WindowState& window = window_state();
    window_take_watched_events();
    const uint8_t raw = static_cast<uint8_t>(code);
    if (!down && window.ctrl_press[raw]) {
        send_key(window.ctrl_press[raw], 0);
        window.ctrl_press[raw] = 0;
        return;
    }
    const unsigned modifiers = modifier_source.load()();
    const bool ctrl = modifiers & window_mod_ctrl;
    // Only Return and M share a code under Ctrl; every other key follows the plain rule.
    const int plain = ctrl && down && raw == 13 ? key_watcher_ctrl_return_plain() : -1;
    const uint32_t key = window_ascii_key(raw, modifiers, plain);
    if (ctrl && down) window.ctrl_press[raw] = key;
    std::lock_guard<std::mutex> hold(modifier_lock);
    if (down) hold_event_modifiers(modifiers);
    send_key(key, down);
}

void on_key_special(int code, int down) {
    window_take_watched_events();
    const unsigned modifiers = modifier_source.load()();
    std::lock_guard<std::mutex> hold(modifier_lock);
    if (down) hold_event_modifiers(modifiers);
    if (const uint32_t key = window_special_key(code)) send_key(key, down);
}

int on_window_event(int kind, int a, int b) {
    switch (kind) {
    case window_event_close: front_end_request_close(); return 0;
    case window_event_pause_break:
        if (a != static_cast<int>(key_pause) && a != static_cast<int>(key_break)) return -1;
        send_key(static_cast<uint32_t>(a), b > 0);
        return 0;
    case window_event_mouse_move: return 0; // nothing in this system reads it
    default: return -1;
    }
}

void window_release_stale_modifiers() {
    constexpr uint32_t codes[] = {key_left_shift, key_right_shift, key_left_ctrl,
                                  key_right_ctrl, key_left_alt,    key_right_alt};
    std::lock_guard<std::mutex> hold(modifier_lock);
    // HeldKeys is read before the keyboard, so that a press arriving in between is kept.
    bool held[6];
    for (int i = 0; i < 6; ++i)
        held[i] = is_held(codes[i]);
    const KeyboardState os = platform().keyboard_state();
    const bool down[6] = {os.left_shift, os.right_shift, os.left_ctrl,
                          os.right_ctrl, os.left_alt,    os.right_alt};
    bool released = false;
    for (int i = 0; i < 6; ++i) {
        if (held[i] && !down[i]) {
            key_up(codes[i]);
            released = true;
        }
    }
    if (released) kbd_refresh_status();
}
