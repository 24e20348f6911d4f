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

    // The picture lives in a texture, so that a frame that changed a few rows (the cursor's
    // blink) sends the renderer only those rows.
    void draw(const uint32_t* pixels, int width, int height, int changed_top, int changed_bottom,
              int scale, int client_width, int client_height) override {
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        if (texture_ == 0) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (width != texture_width_ || height != texture_height_) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         pixels);
            texture_width_ = width;
            texture_height_ = height;
        } else if (changed_top <= changed_bottom) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, changed_top, width,
                            changed_bottom - changed_top + 1, GL_BGRA, GL_UNSIGNED_BYTE,
                            pixels + static_cast<size_t>(changed_top) * width);
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, client_width, client_height);
        glOrtho(0, client_width, client_height, 0, -1, 1);
        const int shown_width = width * scale, shown_height = height * scale;
        // Only a client area larger than the picture has anything else to clear.
        if (shown_width < client_width || shown_height < client_height)
            glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        // Whole scales of nearest texels give sharp blocks.
        glBegin(GL_QUADS);
        glTexCoord2i(0, 0);
        glVertex2i(0, 0);
        glTexCoord2i(1, 0);
        glVertex2i(shown_width, 0);
        glTexCoord2i(1, 1);
        glVertex2i(shown_width, shown_height);
        glTexCoord2i(0, 1);
        glVertex2i(0, shown_height);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }

    void swap() override { glutSwapBuffers(); }

  private:
    GLuint texture_ = 0;
    int texture_width_ = 0, texture_height_ = 0;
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
    target->draw(frame.pixels, frame_width, frame_height, frame.changed_top, frame.changed_bottom,
                 window.scale, window.client_width, window.client_height);
    display_frame_done(frame);
    if (!display_paused()) target->swap();
}
