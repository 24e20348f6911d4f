// SPDX-License-Identifier: GPL-3.0-or-later
// The key watcher: a second X connection, on its own thread, that listens to the game window's
// key and focus events beside freeglut and tells the window thread what freeglut cannot:
// - Pause and Ctrl+Break, which reach no freeglut callback;
// - which key a Ctrl press with character 13 came from: freeglut gives Ctrl+Enter and Ctrl+M
//   alike as 13;
// - Scroll Lock presses, counted, since not every X server keeps a Scroll Lock indicator;
// - focus coming back, after which modifiers released in another window must be let go;
// - the keyboard's lock indicators and held modifiers, from the server's XKB state events, so
//   that the host's checks every 32 ms need no round trip to the server.
//
// The record-keeping half (key_watch_*) takes decoded events and is tested without X.
#pragma once

#include <cstdint>
#include <vector>

// A Pause or Break press (+1) or release (-1) for on_window_event (2, code, direction).
struct WatchedWindowEvent {
    uint32_t code;
    int direction;
};

// Forgets everything seen (tests; the X side keeps running if started).
void key_watch_reset();
// A key press: keycode, the key symbol under the event's modifiers, whether Ctrl was held, the
// character the press gives (-1 none) and the character it gives without Ctrl (-1 none).
// Repeats of a held key arrive as further presses.
void key_watch_press(unsigned keycode, unsigned long keysym, bool ctrl, int character,
                     int plain_character);
void key_watch_release(unsigned keycode);
void key_watch_focus_in();

// The next Ctrl press with character 13, in the order both connections saw them: the key's
// character without Ctrl (13 for Return, 'm' or 'M' for M); -1 when the watcher did not see it
// or no longer keeps it.
int key_watch_take_ctrl_return();
std::vector<WatchedWindowEvent> key_watch_take_window_events();
// Whether the window regained focus since the last call.
bool key_watch_take_focus_regained();
// Scroll Lock presses seen (repeats of a held key not counted).
uint32_t key_watch_scroll_presses();

// Opens the watcher's connection, selects key and focus events on window (an X window id) and
// starts its thread. False when there is no display; calling it again changes nothing.
bool key_watcher_start(unsigned long window);
bool key_watcher_running();
// The keyboard as the watcher's XKB events last told: the lit indicators (bit 0 Caps Lock, bit 1
// Num Lock) and whether any key bound to Shift, Control or an Alt modifier is held. False when
// the watcher does not run or the server has no XKB.
bool key_watch_keyboard(unsigned& indicators, bool& shift, bool& ctrl, bool& alt);
// Reads what the connection holds right now (the window thread calls it before it looks).
void key_watcher_pump();
// For a Ctrl press that freeglut delivered as 13: one round trip on the watcher's connection
// brings its copy of the press, and the key's character without Ctrl is returned (-1 when
// unknown). Never waits for the watcher's thread.
int key_watcher_ctrl_return_plain();
// Stops the thread and closes the connection (tests).
void key_watcher_stop();
