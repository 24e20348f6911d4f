// A small modal dialog of our own: the caption as its title, the text's lines, and OK or
// Yes/No buttons, answered with the mouse or the keys Y, N, Enter and Esc. It runs on its own
// display connection, so the game window keeps repainting while it is open.
// Esc and the close box answer an OK box only: a Yes/No question waits for Yes or No.
#include "frontends/window/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace {

struct Button {
    const char* label;
    BoxAnswer answer;
    int x, y, w, h;
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

bool inside(const Button& b, int x, int y) {
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

} // namespace

BoxAnswer x11_message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return BoxAnswer::failed;

    XFontStruct* font = XLoadQueryFont(d, "fixed");
    const int char_w = font ? font->max_bounds.width : 6;
    const int line_h = font ? font->ascent + font->descent + 2 : 15;
    const int ascent = font ? font->ascent : 11;

    const std::vector<std::string> lines = split_lines(text);
    size_t widest = caption.size();
    for (const std::string& line : lines)
        widest = std::max(widest, line.size());

    std::vector<Button> row;
    if (buttons == BoxButtons::yes_no) {
        row = {{"Yes", BoxAnswer::yes, 0, 0, 72, 24}, {"No", BoxAnswer::no, 0, 0, 72, 24}};
    } else {
        row = {{"OK", BoxAnswer::ok, 0, 0, 72, 24}};
    }
    const int margin = 16;
    const int buttons_w =
        static_cast<int>(row.size()) * 72 + (static_cast<int>(row.size()) - 1) * 12;
    const int width =
        std::max(static_cast<int>(widest) * char_w + 2 * margin, buttons_w + 2 * margin);
    const int text_h = static_cast<int>(lines.size()) * line_h;
    const int height = margin + text_h + margin + 24 + margin;
    int bx = (width - buttons_w) / 2;
    for (Button& b : row) {
        b.x = bx;
        b.y = margin + text_h + margin;
        bx += 72 + 12;
    }

    const int screen = DefaultScreen(d);
    const unsigned long black = BlackPixel(d, screen), white = WhitePixel(d, screen);
    Window w =
        XCreateSimpleWindow(d, RootWindow(d, screen), 100, 100, width, height, 1, black, white);
    XStoreName(d, w, caption.c_str());
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(d, w, &hints);
    Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &wm_delete, 1);
    Atom wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(d, w, wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&above), 1);
    XSelectInput(d, w, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    GC gc = XCreateGC(d, w, 0, nullptr);
    if (font) XSetFont(d, gc, font->fid);
    XMapRaised(d, w);

    // Enter takes the first button (Yes or OK). A Yes/No question has no "cancel": Esc and the
    // close box leave it open; an OK box takes them as OK.
    BoxAnswer answer = BoxAnswer::failed;
    while (answer == BoxAnswer::failed) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case Expose:
            if (e.xexpose.count != 0) break;
            XClearWindow(d, w);
            XSetForeground(d, gc, black);
            for (size_t i = 0; i < lines.size(); ++i) {
                XDrawString(d, w, gc, margin, margin + static_cast<int>(i) * line_h + ascent,
                            lines[i].c_str(), static_cast<int>(lines[i].size()));
            }
            for (const Button& b : row) {
                XDrawRectangle(d, w, gc, b.x, b.y, b.w - 1, b.h - 1);
                const int label_w = static_cast<int>(std::string(b.label).size()) * char_w;
                XDrawString(d, w, gc, b.x + (b.w - label_w) / 2, b.y + (b.h + ascent) / 2 - 1,
                            b.label, static_cast<int>(std::string(b.label).size()));
            }
            XFlush(d);
            break;
        case ButtonPress:
            for (const Button& b : row) {
                if (inside(b, e.xbutton.x, e.xbutton.y)) answer = b.answer;
            }
            break;
        case KeyPress: {
            const KeySym sym = XLookupKeysym(&e.xkey, 0);
            if (sym == XK_Return || sym == XK_KP_Enter) answer = row.front().answer;
            if (sym == XK_Escape && buttons == BoxButtons::ok) answer = BoxAnswer::ok;
            if (buttons == BoxButtons::yes_no && sym == XK_y) answer = BoxAnswer::yes;
            if (buttons == BoxButtons::yes_no && sym == XK_n) answer = BoxAnswer::no;
            if (buttons == BoxButtons::ok && sym == XK_o) answer = BoxAnswer::ok;
            break;
        }
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == wm_delete && buttons == BoxButtons::ok)
                answer = BoxAnswer::ok;
            break;
        default: break;
        }
    }

    XFreeGC(d, gc);
    if (font) XFreeFont(d, font);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return answer;
}
