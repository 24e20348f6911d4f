// SPDX-License-Identifier: GPL-3.0-or-later
// The window: one freeglut window titled "Untitled" that shows the newest composed frame 1:1
// (or each pixel as a block at a chosen scale), keeps its client area at the frame's size, and
// turns key events and the close request into the runtime's key events and exit request. Everything
// here runs on the window thread.
#pragma once

#include <cstdint>

// The window thread's loop: creates the window, registers the callbacks and runs freeglut's
// loop. When the loop ends (the window was closed) the thread makes no further freeglut call
// and parks; the host thread ends the process. Never returns. scale is 1-4, or 0 to choose it
// from the screen's size (window_auto_scale).
[[noreturn]] void window_run(int argc, char** argv, int scale);

// The largest whole scale, at most 4, at which the 640 x 400 window with a window manager's
// frame around it fits in 85 % of a screen's width and height (the rest is left for panels);
// at least 1.
int window_auto_scale(int screen_width, int screen_height);
// The window class (WM_CLASS) by which desktops match the window to the installed entry.
inline constexpr const char* window_class_name = "road-of-the-risen";

// Display callback: draws the newest frame unless it was drawn already, marks older frames
// superseded, asks for the frame's size, and swaps unless the program is paused.
void present_frame();
// Posts a redisplay, hands over what the key watcher saw, and re-arms itself (8 ms).
void on_redisplay_timer(int value);
void on_reshape(int width, int height);
// A character key (down 1) or its release (down 0), forwarded to key_down / key_up.
void on_key_ascii(uint32_t code, int down);
// A special key by freeglut's code; codes outside the table are ignored.
void on_key_special(int code, int down);
// The kinds of window event the hook takes, numbered as the window layer reports them.
enum WindowEventKind : int {
    window_event_close = 1,       // the close request
    window_event_pause_break = 2, // a = key_pause or key_break; b > 0 pressed, b <= 0 released
    window_event_mouse_move = 3,  // raw mouse movement by (a, b)
};
// Returns 0 when handled, -1 otherwise.
int on_window_event(int kind, int a, int b);

// Modifier bits as the key callbacks report them (freeglut's values).
constexpr unsigned window_mod_shift = 1, window_mod_ctrl = 2, window_mod_alt = 4;

// The runtime code of a character key delivered as code with the given modifiers. With Ctrl, a
// control character is the key that typed it (key_of_ctrl_character), but a Ctrl press
// delivered as 13 is either Return or M: plain, the key's character without Ctrl as the key
// watcher saw it (else -1), tells which, so that the key table's Ctrl column gives a line feed
// for Ctrl+Enter.
uint32_t window_ascii_key(uint32_t code, unsigned modifiers, int plain);
// The runtime code of a special key, 0 for a key that is not forwarded.
uint32_t window_special_key(int code);

// Sends key_up for every Shift, Ctrl and Alt that HeldKeys holds but the keyboard no longer
// has down (a release that went to another window). Called on focus regain and by the host
// cycle with the lock keys.
void window_release_stale_modifiers();

// What the window side keeps; fresh again after window_reset.
struct WindowState {
    // Every frame pixel is drawn as a scale x scale block; the window is the frame's size times
    // scale.
    int scale = 1;
    // The client area as last reported, and whether a reshape came since the last draw.
    int client_width = 640, client_height = 400;
    bool reshape_seen = false;
    // The frame size last asked for, and the client size it was asked from: a window manager
    // that refuses a size is asked again only when something changes.
    int asked_width = 0, asked_height = 0, asked_from_width = 0, asked_from_height = 0;
    // The runtime code each character's press was sent as while Ctrl was held, so that its
    // release lets go of the same code.
    uint32_t ctrl_press[256] = {};
    // The mouse, recorded only.
    int mouse_x = 0, mouse_y = 0, mouse_buttons = 0, mouse_wheel = 0;
    // The close request came: freeglut destroys the window, and any later call that needs it
    // (a redisplay from a timer due in the same loop pass) makes freeglut end the process.
    bool closed = false;
};
WindowState& window_state();

// The drawing side of present_frame, replaceable in tests.
class PresentTarget {
  public:
    virtual ~PresentTarget() = default;
    // Size hints (minimum = maximum) and a reshape to the frame's size, then a redisplay.
    virtual void request_size(int width, int height) = 0;
    // The frame at the top left of a client area client_width x client_height, each pixel a
    // scale x scale block (no smoothing). Only the pixel rows changed_top to changed_bottom differ
    // from the frame drawn before (none when bottom < top): a target that keeps that picture
    // takes in only them.
    virtual void draw(const uint32_t* pixels, int width, int height, int changed_top,
                      int changed_bottom, int scale, int client_width, int client_height) = 0;
    virtual void swap() = 0;
};
// nullptr puts back freeglut's target.
void window_set_target(PresentTarget* target);
// Where the key callbacks read the held modifiers from (freeglut's query unless replaced).
void window_set_modifier_source(unsigned (*source)());
void window_reset();
