#include "frontends/window/window_front_end.h"

#include "frontends/window/window.h"
#include "frontends/window/x11.h"
#include "sound/sound.h"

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
    const char* display = std::getenv("DISPLAY");
    switch (display_check()) {
    case DisplayCheck::answers:
        // Started from a menu, standard error goes nowhere: the player hears nothing and is
        // told why before the game starts.
        if (snd_silent_note() != nullptr)
            x11_message_box(no_sound_caption,
                            "No sound device could be opened, so the game plays without "
                            "sound.\n\nTo hear it, connect or set up a sound device and start "
                            "the game again.",
                            BoxButtons::ok);
        return true;
    case DisplayCheck::none:
        if (!display || !*display) {
            std::fputs("road-of-the-risen: no display is named (DISPLAY is unset and no -display "
                       "was given); the game needs a graphical desktop.\n",
                       stderr);
        } else {
            std::fprintf(stderr,
                         "road-of-the-risen: the display %s could not be opened (no X server "
                         "answers there); the game needs a graphical desktop.\n",
                         display);
        }
        break;
    case DisplayCheck::silent:
        std::fprintf(stderr,
                     "road-of-the-risen: the X server at %s took the connection but did not "
                     "answer within %d seconds; the game needs a graphical desktop.\n",
                     display ? display : "(unset)", display_answer_ms / 1000);
        break;
    }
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
    window_release_stale_modifiers();
}
