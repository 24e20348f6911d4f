// SPDX-License-Identifier: GPL-3.0-or-later
// A small modal dialog of our own: the caption as its title, the text's lines, and OK or
// Yes/No buttons, answered with the mouse or the keys every front end's box takes. It runs on
// its own display connection, so the game window keeps repainting while it is open.
// The close box, like Esc, answers an OK box only: a Yes/No question waits for Yes or No.
#include "frontends/window/x11.h"

#include "input/keys.h"
#include "runtime/box_rules.h"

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

bool inside(const Button& b, int x, int y) {
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

constexpr int margin = 16, button_w = 72, button_h = 24, button_gap = 12;

// Where everything goes: the text's lines at the top, the buttons centred below them.
struct BoxLayout {
    std::vector<std::string> lines;
    std::vector<Button> row;
    int char_w, line_h, ascent;
    int width, height;
};

BoxLayout lay_out(const std::string& caption, const std::string& text, BoxButtons buttons,
                  const XFontStruct* font) {
    BoxLayout l;
    l.char_w = font ? font->max_bounds.width : 6;
    l.line_h = font ? font->ascent + font->descent + 2 : 15;
    l.ascent = font ? font->ascent : 11;
    l.lines = box_text_lines(text);
    size_t widest = caption.size();
    for (const std::string& line : l.lines)
        widest = std::max(widest, line.size());

    if (buttons == BoxButtons::yes_no) {
        l.row = {{"Yes", BoxAnswer::yes, 0, 0, button_w, button_h},
                 {"No", BoxAnswer::no, 0, 0, button_w, button_h}};
    } else {
        l.row = {{"OK", BoxAnswer::ok, 0, 0, button_w, button_h}};
    }
    const int count = static_cast<int>(l.row.size());
    const int buttons_w = count * button_w + (count - 1) * button_gap;
    l.width = std::max(static_cast<int>(widest) * l.char_w + 2 * margin, buttons_w + 2 * margin);
    const int text_h = static_cast<int>(l.lines.size()) * l.line_h;
    l.height = margin + text_h + margin + button_h + margin;
    int bx = (l.width - buttons_w) / 2;
    for (Button& b : l.row) {
        b.x = bx;
        b.y = margin + text_h + margin;
        bx += button_w + button_gap;
    }
    return l;
}

// A fixed-size window kept above the game's, titled with the caption, whose close box is ours
// to answer.
Window open_box_window(Display* d, const std::string& caption, const BoxLayout& l, Atom wm_delete) {
    const int screen = DefaultScreen(d);
    Window w = XCreateSimpleWindow(d, RootWindow(d, screen), 100, 100, l.width, l.height, 1,
                                   BlackPixel(d, screen), WhitePixel(d, screen));
    XStoreName(d, w, caption.c_str());
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = l.width;
    hints.min_height = hints.max_height = l.height;
    XSetWMNormalHints(d, w, &hints);
    XSetWMProtocols(d, w, &wm_delete, 1);
    Atom wm_state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(d, w, wm_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&above), 1);
    XSelectInput(d, w, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    return w;
}

void draw_box(Display* d, Window w, GC gc, const BoxLayout& l) {
    XClearWindow(d, w);
    XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
    for (size_t i = 0; i < l.lines.size(); ++i) {
        XDrawString(d, w, gc, margin, margin + static_cast<int>(i) * l.line_h + l.ascent,
                    l.lines[i].c_str(), static_cast<int>(l.lines[i].size()));
    }
    for (const Button& b : l.row) {
        XDrawRectangle(d, w, gc, b.x, b.y, b.w - 1, b.h - 1);
        const int label_len = static_cast<int>(std::string(b.label).size());
        XDrawString(d, w, gc, b.x + (b.w - label_len * l.char_w) / 2,
                    b.y + (b.h + l.ascent) / 2 - 1, b.label, label_len);
    }
    XFlush(d);
}

// The key code a key press means to a box: the keys it answers to, by the unshifted symbol.
uint32_t box_key(KeySym sym) {
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter: return key_enter;
    case XK_Escape: return key_escape;
    case XK_Pause: return key_pause;
    case XK_Break: return key_break;
    case XK_Scroll_Lock: return key_scroll_lock;
    default: return sym < 0x80 ? static_cast<uint32_t>(sym) : 0;
    }
}

// The answer an event gives, or BoxAnswer::failed for none: a button clicked, a key by the
// shared rules (Ctrl+Break the answer that ends the game), the close box as Esc.
BoxAnswer answer_for(XEvent& e, const BoxLayout& l, BoxButtons buttons, Atom wm_delete) {
    switch (e.type) {
    case ButtonPress:
        for (const Button& b : l.row) {
            if (inside(b, e.xbutton.x, e.xbutton.y)) return b.answer;
        }
        return BoxAnswer::failed;
    case KeyPress:
        return box_answer_for_press(box_key(XLookupKeysym(&e.xkey, 0)),
                                    (e.xkey.state & ControlMask) != 0, buttons);
    case ClientMessage:
        if (static_cast<Atom>(e.xclient.data.l[0]) == wm_delete)
            return box_answer_for_key(key_escape, buttons);
        return BoxAnswer::failed;
    default: return BoxAnswer::failed;
    }
}

} // namespace

BoxAnswer x11_message_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return BoxAnswer::failed;

    XFontStruct* font = XLoadQueryFont(d, "fixed");
    const BoxLayout layout = lay_out(caption, text, buttons, font);
    Atom wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    Window w = open_box_window(d, caption, layout, wm_delete);
    GC gc = XCreateGC(d, w, 0, nullptr);
    if (font) XSetFont(d, gc, font->fid);
    XMapRaised(d, w);

    BoxAnswer answer = BoxAnswer::failed;
    while (answer == BoxAnswer::failed) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == Expose && e.xexpose.count == 0) draw_box(d, w, gc, layout);
        answer = answer_for(e, layout, buttons, wm_delete);
    }

    XFreeGC(d, gc);
    if (font) XFreeFont(d, font);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return answer;
}
