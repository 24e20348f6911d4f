// The X display as a whole: thread support and whether there is a display at all.
#include "frontends/window/x11.h"

#include <X11/Xlib.h>

void x11_prepare_threads() {
    XInitThreads();
}

bool x11_display_available() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}
