// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse: recorded in the window's state; nothing in this system acts on it but the motion
// event's hook.
#include "frontends/window/window.h"
#include "frontends/window/window_internal.h"

#include <GL/freeglut.h>

void window_mouse_button(int button, int state, int x, int y) {
    WindowState& window = window_state();
    if (button >= 0 && button < 31) {
        if (state == GLUT_DOWN) {
            window.mouse_buttons |= 1 << button;
        } else {
            window.mouse_buttons &= ~(1 << button);
        }
    }
    window.mouse_x = x;
    window.mouse_y = y;
}
void window_mouse_motion(int x, int y) {
    WindowState& window = window_state();
    on_window_event(window_event_mouse_move, x - window.mouse_x, y - window.mouse_y);
    window.mouse_x = x;
    window.mouse_y = y;
}
void window_mouse_wheel(int, int direction, int, int) {
    WindowState& window = window_state();
    window.mouse_wheel += direction;
}
