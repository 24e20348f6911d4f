// SPDX-License-Identifier: GPL-3.0-or-later
// The message box on a real X server: it appears with its caption and answers keys.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "frontends/window/x11.h"
#include "input/keys.h"
#include "tests/bounded_wait.h"
#include "tests/box_answer_cases.h"
#include "tests/xvfb_fixture.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <future>

namespace {

// Finds a top-level window by its title, waiting up to ten seconds.
Window wait_for_window(Display* d, const std::string& title) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Window root_return, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(d, DefaultRootWindow(d), &root_return, &parent, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            XWindowAttributes attrs;
            if (XFetchName(d, children[i], &name) && name) {
                if (title == name && XGetWindowAttributes(d, children[i], &attrs) &&
                    attrs.map_state == IsViewable)
                    found = children[i];
                XFree(name);
            }
        }
        if (children) XFree(children);
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

void close_request(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

void press(Display* d, Window w, KeySym sym) {
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
}

} // namespace

// The symbol a key of the shared table is typed with; the box reads the unshifted symbol, so
// a capital is typed as its small letter.
KeySym symbol_of(uint32_t key) {
    if (key == key_enter) return XK_Return;
    if (key == key_escape) return XK_Escape;
    if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
    return key;
}

// Every key of the table every front end's box follows. A key that leaves a question open is
// followed by Y once and by N once: had it answered, the answer would not be the follow-up's
// both times. (A notice has only one answer, so a key that leaves it open cannot be told from
// one that closes it by the answer alone; the shared rule's own test covers those.)
TEST(MessageBox, answers_the_keys_of_every_front_ends_box) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_NE(d, nullptr);

    for (const BoxAnswerCase& c : box_answer_cases) {
        if (c.answer == BoxAnswer::failed && c.buttons == BoxButtons::ok) continue;
        const KeySym follow_ups[] = {XK_y, XK_n};
        for (const KeySym follow_up : follow_ups) {
            auto answer = std::async(std::launch::async, [&] {
                return x11_message_box("Unhandled Error #5",
                                       "Line:12\nIllegal function call\nContinue?", c.buttons);
            });
            const Window w = wait_for_window(d, "Unhandled Error #5");
            if (w == 0) give_up_waiting(std::string(c.name) + ": the box's window");
            press(d, w, symbol_of(c.key));
            if (c.answer == BoxAnswer::failed) press(d, w, follow_up);
            const BoxAnswer got =
                get_within_limit(answer, std::string(c.name) + ": the box's answer");
            const BoxAnswer expected = c.answer != BoxAnswer::failed ? c.answer
                                       : follow_up == XK_y           ? BoxAnswer::yes
                                                                     : BoxAnswer::no;
            EXPECT_EQ(got, expected) << c.name;
            if (c.answer != BoxAnswer::failed) break;
        }
    }
    XCloseDisplay(d);
}

// An error's Yes/No question has no third answer: Esc and the window manager's close request
// leave it open, and the answer is the key that comes after them. An OK box closes on them.
TEST(MessageBox, escape_and_the_close_box_answer_only_an_ok_box) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_NE(d, nullptr);

    for (const KeySym answer_key : {XK_y, XK_n}) {
        auto answer = std::async(std::launch::async, [] {
            return x11_message_box("Unhandled Error #4", "Line:7\nOut of DATA\nContinue?",
                                   BoxButtons::yes_no);
        });
        const Window w = wait_for_window(d, "Unhandled Error #4");
        if (w == 0) give_up_waiting("the box's window");
        press(d, w, XK_Escape);
        close_request(d, w);
        // The box reads its events in order: had Esc or the close request answered, this key
        // would come too late to change the answer.
        press(d, w, answer_key);
        EXPECT_EQ(get_within_limit(answer, "the Yes/No box's answer to the key after Esc"),
                  answer_key == XK_y ? BoxAnswer::yes : BoxAnswer::no);
    }

    auto ok = std::async(std::launch::async, [] {
        return x11_message_box("Critical Error", "Division by zero", BoxButtons::ok);
    });
    const Window w = wait_for_window(d, "Critical Error");
    if (w == 0) give_up_waiting("the OK box's window");
    close_request(d, w);
    EXPECT_EQ(get_within_limit(ok, "the OK box's answer to the close request"), BoxAnswer::ok);
    XCloseDisplay(d);
}

TEST(MessageBox, without_a_display_it_reports_failure) {
    const char* saved = getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", ":999", 1);
    EXPECT_EQ(x11_message_box("c", "t", BoxButtons::ok), BoxAnswer::failed);
    // The display as it was, unset included, for whatever runs after.
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}
