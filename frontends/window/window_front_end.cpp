#include "frontends/window/window_front_end.h"

#include "frontends/window/window.h"
#include "frontends/window/x11.h"

#include <cstdio>
#include <cstdlib>

namespace {
// How long the first connection may take before the display counts as not answering.
constexpr int display_answer_ms = 5000;

// Asked once: the front-end choice and the window's start-up share the answer (a display that
// never answers costs its time limit once).
DisplayCheck display_check() {
    static const DisplayCheck answer = [] {
        // The message box and the key watcher open display connections of their own on other
        // threads; Xlib must know before its first call.
        x11_prepare_threads();
        return x11_display_available(display_answer_ms);
    }();
    return answer;
}
} // namespace

bool WindowFrontEnd::open() {
    // Without a display freeglut would end the process with a bare library error.
    switch (display_check()) {
    case DisplayCheck::answers: return true;
    case DisplayCheck::none:
        std::fputs("road-of-the-risen: no graphical display could be opened (DISPLAY is unset "
                   "or no X server listens there).\n",
                   stderr);
        break;
    case DisplayCheck::silent:
        std::fprintf(stderr,
                     "road-of-the-risen: the X server at DISPLAY %s took the connection but did "
                     "not answer within %d seconds.\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)",
                     display_answer_ms / 1000);
        break;
    }
    std::fputs("The game needs a graphical desktop: start it from a terminal inside your "
               "desktop session.\n",
               stderr);
    return false;
}

bool window_display_answers() {
    return display_check() == DisplayCheck::answers;
}

void WindowFrontEnd::run() {
    window_run(argc_, argv_, options_.scale_auto ? 0 : options_.scale);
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
