#include "base/platform.h"

#include <cstdio>

BoxAnswer message_box_fallback(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    // Said before anything that may end the process without flushing.
    std::fflush(stderr);
    return BoxAnswer::failed;
}
