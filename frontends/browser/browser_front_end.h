// SPDX-License-Identifier: GPL-3.0-or-later
// The browser front end: a page's canvas shows the newest composed frame, its DOM key events
// come in as the runtime's keys, message boxes are drawn on the canvas, and leaving the page
// is the close request. The page calls the functions below (browser_page.h) from the browser's
// main thread; run() works on the window thread.
#pragma once

#include "runtime/front_end.h"

class BrowserFrontEnd : public FrontEnd {
  public:
    // Types the keys pressed while the page was loading, ahead of the program's first read.
    bool open() override;
    // Pixels, but none while the page is hidden: nothing is composed that no one sees (the
    // snapshot, the blink and the game's clock go on).
    FrontEndDraws draws() const override;
    // Types the page's keys until the process ends around it.
    void run() override;
    // The host thread, after each compose step: tells the page when there is a new picture.
    void present() override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    // The game's last words go to the page's text.
    void close() override;
};
