#include "frontends/window/window_front_end.h"

#include "frontends/window/window.h"
#include "frontends/window/x11.h"

#include <cstdio>

bool WindowFrontEnd::open() {
    // The message box and the key watcher open display connections of their own on other
    // threads; Xlib must know before its first call.
    x11_prepare_threads();
    // Without a display freeglut would end the process with a bare library error.
    if (x11_display_available()) return true;
    std::fputs("road-of-the-risen: no graphical display could be opened (DISPLAY is unset or "
               "its X server does not answer).\nThe game needs a graphical desktop: start it "
               "from a terminal inside your desktop session.\n",
               stderr);
    return false;
}

bool window_display_answers() {
    return x11_display_available();
}

void WindowFrontEnd::run() {
    window_run(argc_, argv_);
}

BoxAnswer WindowFrontEnd::message_box(const std::string& caption, const std::string& text,
                                      BoxButtons buttons) {
    return x11_message_box(caption, text, buttons);
}

KeyboardState WindowFrontEnd::keyboard_state() {
    return x11_keyboard_state();
}

void WindowFrontEnd::release_stale_modifiers() {
    host_release_stale_modifiers();
}
