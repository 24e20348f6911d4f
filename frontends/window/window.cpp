// SPDX-License-Identifier: GPL-3.0-or-later
// The window on freeglut and OpenGL.
//
// window_run: glutInit -> display mode -> window "Untitled" -> callbacks in order -> main loop.
// Callbacks: present_frame, on_redisplay_timer, on_key_ascii (down and up), on_key_special
// (down and up), mouse, on_reshape, wheel; the close request -> on_window_event (1, 0, 0).
// The key watcher (x11_key_watcher.h) adds Pause, Break, which key a Ctrl press of 13 came from
// (Return or M) and focus regain; its findings are handed over before every key and on every
// timer tick.
#include "frontends/window/window.h"

#include "base/platform.h"
#include "frontends/window/window_icon.h"
#include "frontends/window/window_internal.h"
#include "frontends/window/x11.h"
#include "frontends/window/x11_key_watcher.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr int redisplay_ms = 8;
// Only the size the window opens at, as the game's window always has: the first frame
// presented reshapes it to the frame's size times the scale, so nothing else depends on it.
constexpr int initial_width = 1024, initial_height = 552;
WindowState window;

void glut_key_down(unsigned char key, int, int) {
    on_key_ascii(key, 1);
}
void glut_key_up(unsigned char key, int, int) {
    on_key_ascii(key, 0);
}
void glut_special_down(int key, int, int) {
    on_key_special(key, 1);
}
void glut_special_up(int key, int, int) {
    on_key_special(key, 0);
}
void glut_reshape(int width, int height) {
    on_reshape(width, height);
}
void glut_close() {
    window.closed = true;
    on_window_event(window_event_close, 0, 0);
}

// freeglut ends the process with exit() after an error of its own (a display that vanished
// since the check, no GL visual): exit() runs static destructors under threads that still use
// them. One line, then _exit.
void on_library_error(const char* format, va_list arguments) {
    std::fputs("road-of-the-risen: the window could not be made: ", stderr);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    _exit(1);
}

// The key watcher needs the window's X id, known once the window's context is current.
void start_key_watcher() {
    if (key_watcher_running()) return;
    if (const GLXDrawable drawable = glXGetCurrentDrawable())
        key_watcher_start(static_cast<unsigned long>(drawable));
}

} // namespace

WindowState& window_state() {
    return window;
}

void window_reset() {
    window = WindowState{};
    window_set_target(nullptr);
    window_set_modifier_source(nullptr);
}

void on_redisplay_timer(int value) {
    if (window.closed) return; // not re-armed: the window is gone
    window_take_watched_events();
    glutPostRedisplay();
    glutTimerFunc(redisplay_ms, on_redisplay_timer, value);
}

int window_auto_scale(int screen_width, int screen_height) {
    // A window manager's frame: borders and a title bar.
    constexpr int frame_width = 8, frame_height = 20;
    int scale = 4;
    while (scale > 1 && ((640 * scale + frame_width) * 100 > screen_width * 85 ||
                         (400 * scale + frame_height) * 100 > screen_height * 85))
        --scale;
    return scale;
}

void window_run(int argc, char** argv, int scale) {
    glutInitErrorFunc(on_library_error);
    glutInit(&argc, argv);
    window.scale = scale >= 1 && scale <= 4
                       ? scale
                       : window_auto_scale(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    // A close request must not end the process from inside freeglut: the host thread ends it.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutInitWindowSize(initial_width, initial_height);
    glutCreateWindow("Untitled");
    // freeglut's own handling of a lost display must not replace ours.
    x11_handle_display_loss();
    // freeglut names the window's class "freeglut"; desktops match the window to the game's
    // entry (its name and icon in the task bar) by this class.
    if (Display* d = glXGetCurrentDisplay()) {
        XClassHint hint{};
        hint.res_name = const_cast<char*>(window_class_name);
        hint.res_class = const_cast<char*>(window_class_name);
        XSetClassHint(d, glXGetCurrentDrawable(), &hint);
        // The game's own icon for task bars and window lists; Xlib takes 32-bit items as longs.
        const std::vector<unsigned long> icon(window_icon_argb.begin(), window_icon_argb.end());
        XChangeProperty(d, glXGetCurrentDrawable(), XInternAtom(d, "_NET_WM_ICON", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
        XFlush(d);
    }
    start_key_watcher();

    glutDisplayFunc([] {
        start_key_watcher();
        present_frame();
    });
    glutTimerFunc(redisplay_ms, on_redisplay_timer, 0);
    glutKeyboardFunc(glut_key_down);
    glutKeyboardUpFunc(glut_key_up);
    glutSpecialFunc(glut_special_down);
    glutSpecialUpFunc(glut_special_up);
    glutMouseFunc(window_mouse_button);
    glutMotionFunc(window_mouse_motion);
    glutPassiveMotionFunc(window_mouse_motion);
    glutReshapeFunc(glut_reshape);
    glutMouseWheelFunc(window_mouse_wheel);
    glutCloseFunc(glut_close);
    glutMainLoop();

    // The window is gone; freeglut must not be called again (it would end the process itself).
    for (;;)
        platform().park_forever();
}
