// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's own files share and nothing outside the folder uses: the key watcher's
// hand-over and the mouse callbacks that window_run registers with freeglut.
#pragma once

// What the key watcher saw goes in before any key that freeglut delivers after it.
void window_take_watched_events();

void window_mouse_button(int button, int state, int x, int y);
void window_mouse_motion(int x, int y);
void window_mouse_wheel(int wheel, int direction, int x, int y);
