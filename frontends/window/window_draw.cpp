// SPDX-License-Identifier: GPL-3.0-or-later
// The window's picture: the newest composed frame drawn with GL, and the window kept at its size.
#define GL_GLEXT_PROTOTYPES 1
#include "frontends/window/window.h"
#include "screen/display.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// freeglut and GL, with the window's context current (window thread only).
class GlutTarget : public PresentTarget {
  public:
    void request_size(int width, int height) override {
        // Minimum = maximum: a window manager then offers no resizing or maximising at all.
        if (Display* d = glXGetCurrentDisplay()) {
            XSizeHints hints{};
            hints.flags = PMinSize | PMaxSize;
            hints.min_width = hints.max_width = width;
            hints.min_height = hints.max_height = height;
            XSetWMNormalHints(d, glXGetCurrentDrawable(), &hints);
        }
        glutReshapeWindow(width, height);
        glutPostRedisplay();
    }

    void draw(const uint32_t* pixels, int width, int height, int scale, int client_width,
              int client_height) override {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClear(GL_COLOR_BUFFER_BIT);
        glClear(GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, client_width, client_height);
        glOrtho(0, client_width, client_height, 0, -1, 1);
        // The top left corner in window coordinates; rows then go downward.
        glWindowPos2i(0, client_height);
        // Pixel zoom repeats each pixel: whole scales give sharp blocks.
        glPixelZoom(static_cast<float>(scale), static_cast<float>(-scale));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glDrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }

    void swap() override { glutSwapBuffers(); }
};

GlutTarget glut_target;
PresentTarget* target = &glut_target;

} // namespace

void window_set_target(PresentTarget* t) {
    target = t ? t : &glut_target;
}

void on_reshape(int width, int height) {
    WindowState& window = window_state();
    window.client_width = width;
    window.client_height = height;
    window.reshape_seen = true;
}

void present_frame() {
    WindowState& window = window_state();
    DisplayFrame frame;
    if (!display_frame_take(frame)) return;
    if (frame.presented && !window.reshape_seen) return;
    window.reshape_seen = false;
    const int frame_width = frame.width, frame_height = frame.height;
    const int width = frame_width * window.scale, height = frame_height * window.scale;
    if (width != window.client_width || height != window.client_height) {
        // Asked once per frame size and per client size seen: a window manager that refuses
        // the size is not asked on every tick, and the frame is drawn at the top left anyway.
        const bool asked = width == window.asked_width && height == window.asked_height &&
                           window.client_width == window.asked_from_width &&
                           window.client_height == window.asked_from_height;
        if (!asked) {
            window.asked_width = width;
            window.asked_height = height;
            window.asked_from_width = window.client_width;
            window.asked_from_height = window.client_height;
            target->request_size(width, height);
        }
    }
    target->draw(frame.pixels, frame_width, frame_height, window.scale, window.client_width,
                 window.client_height);
    display_frame_done(frame);
    if (!display_paused()) target->swap();
}
