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

#include <cstring>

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

    // A frame that changed only a band of rows (an echo, the cursor's blink) has only that band
    // put in and shown, where the renderer can show part of the back buffer.
    void draw(const uint32_t* pixels, int width, int height, int changed_top, int changed_bottom,
              int scale, int client_width, int client_height) override {
        find_copy_sub_buffer();
        // The renderer learns a new window size only at a swap: the first frames at a new size
        // are swapped whole, as is any frame after one that was drawn and not shown.
        if (client_width != drawn_client_width_ || client_height != drawn_client_height_ ||
            drawn_unshown_)
            swaps_owed_ = 2;
        drawn_client_width_ = client_width;
        drawn_client_height_ = client_height;
        drawn_unshown_ = true;
        band_ = copy_sub_buffer_ && swaps_owed_ == 0 && changed_top <= changed_bottom;
        band_y_ = client_height - (changed_bottom + 1) * scale;
        band_width_ = width * scale;
        band_height_ = (changed_bottom - changed_top + 1) * scale;

        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        if (!band_) {
            glClear(GL_COLOR_BUFFER_BIT);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, client_width, client_height);
        glOrtho(0, client_width, client_height, 0, -1, 1);
        // Pixel zoom repeats each pixel: whole scales give sharp blocks.
        glPixelZoom(static_cast<float>(scale), static_cast<float>(-scale));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        const int first = band_ ? changed_top : 0;
        const int rows = band_ ? changed_bottom - changed_top + 1 : height;
        // The band's top left corner in window coordinates; rows then go downward.
        glWindowPos2i(0, client_height - first * scale);
        glDrawPixels(width, rows, GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels + static_cast<size_t>(first) * width);
    }

    void swap() override {
        drawn_unshown_ = false;
        if (!copy_sub_buffer_ || swaps_owed_ > 0) {
            if (swaps_owed_ > 0) --swaps_owed_;
            glutSwapBuffers();
            return;
        }
        // Copied rather than swapped: a band is all that is shown, the rest of the window keeps
        // the picture it has.
        if (band_)
            copy_sub_buffer_(glXGetCurrentDisplay(), glXGetCurrentDrawable(), 0, band_y_,
                             band_width_, band_height_);
        else
            copy_sub_buffer_(glXGetCurrentDisplay(), glXGetCurrentDrawable(), 0, 0,
                             drawn_client_width_, drawn_client_height_);
    }

  private:
    void find_copy_sub_buffer() {
        if (looked_up_) return;
        looked_up_ = true;
        Display* d = glXGetCurrentDisplay();
        const char* extensions = d ? glXQueryExtensionsString(d, DefaultScreen(d)) : nullptr;
        if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer")) return;
        copy_sub_buffer_ = reinterpret_cast<CopySubBuffer>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    }

    using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
    bool looked_up_ = false;
    CopySubBuffer copy_sub_buffer_ = nullptr;
    // Whole swaps still to come before bands may be copied; this frame is a band; a frame was
    // drawn and not shown (while paused).
    int swaps_owed_ = 2;
    bool band_ = false, drawn_unshown_ = false;
    int band_y_ = 0, band_width_ = 0, band_height_ = 0;
    int drawn_client_width_ = 0, drawn_client_height_ = 0;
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
