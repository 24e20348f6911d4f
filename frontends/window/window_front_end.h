// SPDX-License-Identifier: GPL-3.0-or-later
// The window front end: one freeglut window that shows the composed frames, the X11 key
// watcher beside it, Xlib message boxes and the X keyboard's state.
#pragma once

#include "runtime/front_end.h"

// How the window is drawn, from the command line.
struct WindowOptions {
    // Every frame pixel drawn as a scale x scale block (1-4).
    int scale = 1;
    // Choose the scale from the screen's size instead.
    bool scale_auto = false;
};

class WindowFrontEnd : public FrontEnd {
  public:
    // argc and argv go to freeglut (its X options such as -display).
    WindowFrontEnd(int argc, char** argv, WindowOptions options = {})
        : argc_(argc), argv_(argv), options_(options) {}
    bool open() override;
    FrontEndDraws draws() const override { return FrontEndDraws::pixels; }
    void run() override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    void release_stale_modifiers() override;

  private:
    int argc_;
    char** argv_;
    WindowOptions options_;
};

// The caption of the box that says the game plays without sound (--sound-optional).
inline constexpr const char* no_sound_caption = "Road of the Risen 1837: no sound";

// Whether an X display answers (DISPLAY set and its server reachable): the window can open.
bool window_display_answers();
