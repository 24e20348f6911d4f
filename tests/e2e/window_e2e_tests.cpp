// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a real window on a private Xvfb server, with OpenAL's silent backend:
// the window's size, its picture read back cell by cell, keys through XTest, Pause, Ctrl+Break
// and the close request.
#include <gtest/gtest.h>

#include "frontends/window/window_icon.h"
#include "game/routines.h"
#include "tests/xvfb_fixture.h"
#include "tools/drive/game_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int patience_ms = 20000; // generous: the machine may be busy building
const std::string oxen_question = "How much do you want to pay for a team of oxen? ";

std::string padded(const std::string& s) {
    return s + std::string(80 - s.size(), ' ');
}
std::string at_column(int column, const std::string& s) {
    return padded(std::string(column - 1, ' ') + s);
}

class GameInWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        game = std::make_unique<GameProcess>(RISEN_GAME_PROGRAM, server.display());
        window = std::make_unique<GameWindow>(server.display());
        ASSERT_TRUE(window->find(patience_ms)) << "no window titled Untitled";
        // The frame size is asked for once the first frame is drawn.
        e2e_wait_until(patience_ms, [&] { return window->client_size() == std::pair{640, 400}; });
        window->place();
    }

    // From the title over the key wait to the first question of the outfitting.
    void reach_the_oxen_question() {
        ASSERT_TRUE(window->wait_text("Press any key when you're ready to go", patience_ms));
        window->tap(XK_space);
        DecodedScreen s;
        ASSERT_TRUE(window->wait_text(oxen_question, patience_ms, &s)) << s.text();
    }

    // The row that holds the oxen question, as shown now.
    std::string question_row() {
        const DecodedScreen s = window->screen();
        for (int r = 1; r <= s.rows; ++r)
            if (s.row_text(r).rfind(oxen_question, 0) == 0) return s.row_text(r);
        return {};
    }

    XvfbServer server;
    std::unique_ptr<GameProcess> game;
    std::unique_ptr<GameWindow> window;
};

// Task bars and window lists show the game's icon: the window offers it at both sizes the
// desktop entry's icon files have, pixel for pixel.
TEST_F(GameInWindow, window_carries_the_games_icon_for_the_window_manager) {
    Display* d = window->display();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, window->window(), XInternAtom(d, "_NET_WM_ICON", False), 0,
                                 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after,
                                 &data),
              Success);
    std::vector<uint32_t> icon;
    for (unsigned long i = 0; i < count; ++i)
        icon.push_back(static_cast<uint32_t>(reinterpret_cast<unsigned long*>(data)[i]));
    if (data) XFree(data);
    ASSERT_EQ(type, XA_CARDINAL) << "the window has no _NET_WM_ICON";
    EXPECT_EQ(format, 32);
    ASSERT_EQ(icon.size(), 2u + 48 * 48 + 2u + 64 * 64);
    EXPECT_EQ(icon[0], 48u);
    EXPECT_EQ(icon[2 + 48 * 48], 64u);
    EXPECT_TRUE(icon == window_icon_argb);
}

TEST_F(GameInWindow, window_settles_at_640x400_and_its_picture_reads_back_as_the_title) {
    EXPECT_EQ(window->client_size(), (std::pair{640, 400}));
    DecodedScreen s;
    ASSERT_TRUE(window->wait_text("Press any key when you're ready to go", patience_ms, &s));
    EXPECT_TRUE(s.all_matched()) << s.text();
    std::string expected;
    for (int r = 1; r <= 25; ++r) {
        if (r == 10) {
            expected += at_column(31, "Road of the Risen 1837");
        } else if (r == 13) {
            expected += at_column(28, credit_line);
        } else if (r == 23) {
            expected += at_column(21, "Press any key when you're ready to go");
        } else {
            expected += padded("");
        }
        expected += "\n";
    }
    EXPECT_EQ(s.text(), expected);
    EXPECT_EQ(s.at(10, 31).fg, 0xAAAAAAu);
    EXPECT_EQ(s.at(10, 31).bg, 0x000000u);
}

// Desktops match a window to its installed entry (name and icon in the task bar) by its class.
TEST_F(GameInWindow, window_class_is_the_game_s_name) {
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(window->display(), window->window(), &hint));
    const std::string name = hint.res_name ? hint.res_name : "";
    const std::string klass = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    EXPECT_EQ(name, "road-of-the-risen");
    EXPECT_EQ(klass, "road-of-the-risen");
}

TEST_F(GameInWindow, resized_window_snaps_back) {
    ASSERT_TRUE(window->wait_text("Press any key when you're ready to go", patience_ms));
    const std::vector<std::pair<int, int>> sizes =
        window->resize(800, 500, {640, 400}, patience_ms);
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes.front(), (std::pair{800, 500}));
    EXPECT_EQ(sizes.back(), (std::pair{640, 400}));
}

// Alt+Enter is swallowed by the key side: no full screen, and line input never sees an Enter.
TEST_F(GameInWindow, alt_enter_changes_nothing) {
    reach_the_oxen_question();
    window->type("12");
    window->tap(XK_Return, XK_Alt_L);
    // The 5 comes after Alt+Enter in the same stream of events: once it shows, Alt+Enter was
    // handled, and what it must not have done can be checked.
    window->type("5");
    DecodedScreen s;
    ASSERT_TRUE(window->wait_text(oxen_question + "125", patience_ms, &s)) << s.text();
    EXPECT_EQ(s.text().find("spend on food"), std::string::npos) << s.text();
    EXPECT_EQ(window->client_size(), (std::pair{640, 400}));
}

TEST_F(GameInWindow, keys_typed_in_the_window_reach_the_program) {
    reach_the_oxen_question();
    window->type("12");
    ASSERT_TRUE(window->wait_text(oxen_question + "12", patience_ms));
    window->tap(XK_BackSpace);
    window->type("40\n");
    DecodedScreen s;
    ASSERT_TRUE(window->wait_text("How much do you want to spend on food? ", patience_ms, &s))
        << s.text();
    EXPECT_NE(s.text().find(oxen_question + "140"), std::string::npos) << s.text();
}

// Alt+Tab and the like: Alt goes up while another window has the focus. Typing afterwards must
// give plain digits, not Alt codes that line input would drop.
TEST_F(GameInWindow, modifier_released_in_another_window_does_not_stick) {
    reach_the_oxen_question();
    window->key(XK_Alt_L, true);
    e2e_pause_ms(100);
    window->focus_elsewhere();
    window->key(XK_Alt_L, false);
    e2e_pause_ms(100);
    window->place();
    window->type("123");
    DecodedScreen s;
    EXPECT_TRUE(window->wait_text(oxen_question + "123", patience_ms, &s)) << s.text();
}

// Ctrl+Enter queues a line feed (ignored by line input); Ctrl+M is the control code of Enter.
TEST_F(GameInWindow, ctrl_enter_and_ctrl_m_are_told_apart) {
    reach_the_oxen_question();
    window->type("150");
    ASSERT_TRUE(window->wait_text(oxen_question + "150", patience_ms));
    window->tap(XK_Return, XK_Control_L);
    // A key typed after it shows that Ctrl+Enter was read: only then can its absence of
    // effect be checked.
    window->type("0");
    DecodedScreen s;
    ASSERT_TRUE(window->wait_text(oxen_question + "1500", patience_ms, &s)) << s.text();
    EXPECT_EQ(s.text().find("spend on food"), std::string::npos) << s.text();
    window->tap(XK_BackSpace);
    ASSERT_TRUE(window->wait_screen(
        [&](const DecodedScreen&) { return question_row() == padded(oxen_question + "150"); },
        patience_ms));
    window->tap(XK_m, XK_Control_L);
    EXPECT_TRUE(window->wait_text("How much do you want to spend on food? ", patience_ms));
}

// Ctrl with each key as line input then sees it: the window turns control characters back into
// the keys that typed them (the core's rule), the key table's Ctrl column does the rest. Each row
// types "12", the Ctrl key, then "5", which shows that the Ctrl key was read.
TEST_F(GameInWindow, ctrl_keys_reach_line_input_by_the_rule) {
    reach_the_oxen_question();
    const struct {
        const char* what;
        unsigned long key;
        std::string shown; // the answer after "12", the Ctrl key and "5"
        bool ctrl = true;
    } rows[] = {
        {"Ctrl+Backspace is Backspace", XK_BackSpace, "15"},
        {"Ctrl+H is Backspace", XK_h, "15"},
        // A Tab types spaces up to the next tab stop, which a number's field refuses.
        {"Ctrl+Tab is Tab", XK_Tab, "125"},
        {"Ctrl+I is Tab", XK_i, "125"},
        {"Tab itself", XK_Tab, "125", false},
        {"Ctrl+Space is a space, which a number refuses", XK_space, "125"},
        {"Ctrl+Enter is a line feed, ignored", XK_Return, "125"},
        {"Ctrl+J is a line feed, ignored", XK_j, "125"},
        {"Ctrl+2 comes as Ctrl+Space does", XK_2, "125"},
        {"Ctrl+8 is Ctrl+Delete, ignored", XK_8, "125"},
    };
    for (const auto& r : rows) {
        window->type("12");
        window->tap(r.key, r.ctrl ? XK_Control_L : 0);
        window->type("5");
        EXPECT_TRUE(window->wait_screen(
            [&](const DecodedScreen&) { return question_row() == padded(oxen_question + r.shown); },
            patience_ms))
            << r.what << ": " << question_row();
        EXPECT_EQ(window->screen().text().find("spend on food"), std::string::npos) << r.what;
        // Plain Backspaces clear the answer for the next row.
        for (size_t i = 0; i < r.shown.size() + 2; ++i)
            window->tap(XK_BackSpace);
        ASSERT_TRUE(window->wait_screen(
            [&](const DecodedScreen&) { return question_row() == padded(oxen_question); },
            patience_ms))
            << r.what << ": " << question_row();
    }
    // Ctrl+M is Enter.
    window->type("250");
    window->tap(XK_m, XK_Control_L);
    EXPECT_TRUE(window->wait_text("How much do you want to spend on food? ", patience_ms));
}

// A burst of Ctrl keys typed faster than any player: the window must keep up, so a key typed
// after it shows and the close request still ends the game at once.
TEST_F(GameInWindow, a_burst_of_ctrl_keys_leaves_the_window_responsive) {
    reach_the_oxen_question();
    // At full speed: the events go out in one stream, with no round trip between them.
    Display* d = window->display();
    const KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L);
    XTestFakeKeyEvent(d, ctrl, True, CurrentTime);
    for (int i = 0; i < 1000; ++i) {
        const KeyCode key = XKeysymToKeycode(d, i % 2 ? XK_b : XK_Return);
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
    }
    XTestFakeKeyEvent(d, ctrl, False, CurrentTime);
    XSync(d, False);
    // The burst filled the 15-key queue: a 7 typed while it is full is dropped, so it is typed
    // again until one shows.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < give_up) {
        window->type("7");
        shown = window->wait_screen(
            [&](const DecodedScreen&) { return question_row().rfind(oxen_question + "7", 0) == 0; },
            1000);
    }
    ASSERT_TRUE(shown) << window->screen().text();
    // No Ctrl+Enter of the burst was taken for Enter (Ctrl+M): nothing was answered.
    EXPECT_EQ(window->screen().text().find("No one in town"), std::string::npos)
        << window->screen().text();
    window->send_close_request();
    const auto asked = std::chrono::steady_clock::now();
    const std::optional<int> code = game->wait_exit(patience_ms);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    ASSERT_TRUE(code.has_value()) << "still running after the close request";
    EXPECT_EQ(*code, 0);
    RecordProperty("close_seconds", std::to_string(took));
    std::printf("close request to exit after the burst: %.3f s\n", took);
}

TEST_F(GameInWindow, pause_freezes_the_picture_and_the_next_key_resumes_unseen) {
    reach_the_oxen_question();
    // The input cursor blinks: unpaused, the picture changes within a second or two.
    const ScreenPicture before = window->capture();
    ASSERT_TRUE(window->wait_screen(
        [&](const DecodedScreen&) { return !(window->capture() == before); }, patience_ms));

    window->tap(XK_Pause);
    // Frozen once the picture has stayed the same for longer than the cursor's blink takes to
    // change it (about a quarter of a second).
    ScreenPicture frozen = window->capture();
    auto same_since = std::chrono::steady_clock::now();
    const auto give_up = same_since + std::chrono::milliseconds(patience_ms);
    while (std::chrono::steady_clock::now() - same_since < std::chrono::milliseconds(700)) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the picture never stood still";
        e2e_pause_ms(25);
        const ScreenPicture now = window->capture();
        if (!(now == frozen)) {
            frozen = now;
            same_since = std::chrono::steady_clock::now();
        }
    }
    for (int i = 0; i < 20; ++i) {
        e2e_pause_ms(50);
        ASSERT_TRUE(window->capture() == frozen) << "the picture changed while paused";
    }

    window->type("7"); // ends the pause only
    window->type("8");
    ASSERT_TRUE(window->wait_text(oxen_question + "8", patience_ms)) << window->screen().text();
    EXPECT_EQ(question_row().find('7'), std::string::npos);
}

TEST_F(GameInWindow, ctrl_break_ends_the_process_with_code_0) {
    ASSERT_TRUE(window->wait_text("Press any key", patience_ms));
    window->tap(XK_Pause, XK_Control_L);
    const std::optional<int> code = game->wait_exit(patience_ms);
    ASSERT_TRUE(code.has_value()) << "still running after Ctrl+Break";
    EXPECT_EQ(*code, 0);
}

TEST_F(GameInWindow, close_request_ends_the_process_with_code_0) {
    reach_the_oxen_question();
    window->send_close_request();
    const std::optional<int> code = game->wait_exit(patience_ms);
    ASSERT_TRUE(code.has_value()) << "still running after the close request";
    EXPECT_EQ(*code, 0);
}

} // namespace

namespace {

// The X server going away under a running game (a crashed display, a closed remote session):
// one line, exit code 1, no core. Every thread with a connection may notice first, so it is
// tried ten times.
TEST(DisplayLoss, the_game_says_so_in_one_line_and_ends_with_code_1) {
    for (int run = 1; run <= 10; ++run) {
        XvfbServer server;
        ASSERT_TRUE(server.ready());
        GameLaunch launch;
        launch.capture_stderr = true;
        GameProcess game(RISEN_GAME_PROGRAM, server.display(), launch);
        {
            // The test's own connection is closed before the server goes.
            GameWindow window(server.display());
            ASSERT_TRUE(window.find(patience_ms));
            e2e_wait_until(patience_ms, [&] {
                return window.client_size() == std::pair{640, 400};
            });
            window.place();
            ASSERT_TRUE(window.wait_text("Press any key when you're ready to go", patience_ms));
        }
        server.stop(SIGKILL);
        const std::optional<int> code = game.wait_exit(patience_ms);
        ASSERT_TRUE(code.has_value()) << "run " << run << ": still running";
        EXPECT_EQ(*code, 1) << "run " << run << " (128 + n: killed by signal n)";
        EXPECT_EQ(game.stderr_text(), "road-of-the-risen: the connection to the display was lost\n")
            << "run " << run;
    }
}

// However the display is named (DISPLAY, -display, both, neither), the game opens the one it
// is told, and one that cannot be opened is one line and exit code 1: never a crash, never the
// other display, never the window library's own words.
TEST(DisplayNaming, the_game_opens_the_display_it_is_told_or_says_in_one_line_why_not) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    const std::string good = server.display(), bad = ":987";
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
    struct Case {
        Environment display;
        std::vector<std::string> arguments;
        int code;         // -1: the window opens on the good display
        std::string says; // standard error's one line
    };
    const Case cases[] = {
        {{},
         {"-display", bad},
         1,
         "road-of-the-risen: the display :987 could not be opened (no X server answers "
         "there); the game needs a graphical desktop.\n"},
        {{{"DISPLAY", std::nullopt}}, {"-display", good}, -1, ""},
        {{{"DISPLAY", bad}}, {"-display", good}, -1, ""},
        {{{"DISPLAY", std::nullopt}},
         {"--window"},
         1,
         "road-of-the-risen: no display is named (DISPLAY is unset and no -display was "
         "given); the game needs a graphical desktop.\n"},
        {{{"DISPLAY", bad}},
         {"--window"},
         1,
         "road-of-the-risen: the display :987 could not be opened (no X server answers "
         "there); the game needs a graphical desktop.\n"},
        {{},
         {"--window", "-display"},
         2,
         "road-of-the-risen: -display needs a value (try 'road-of-the-risen --help')\n"},
    };
    for (const Case& c : cases) {
        std::string named;
        for (const auto& [name, value] : c.display)
            named += name + "=" + value.value_or("(unset)") + " ";
        for (const std::string& a : c.arguments)
            named += a + " ";
        GameLaunch launch;
        launch.capture_stderr = true;
        launch.environment.insert(launch.environment.end(), c.display.begin(), c.display.end());
        launch.arguments = c.arguments;
        GameProcess game(RISEN_GAME_PROGRAM, good, launch);
        if (c.code < 0) {
            GameWindow window(good);
            ASSERT_TRUE(window.find(patience_ms)) << named << ": no window on " << good;
            window.send_close_request();
            const std::optional<int> code = game.wait_exit(patience_ms);
            ASSERT_TRUE(code.has_value()) << named << ": still running after the close request";
            EXPECT_EQ(*code, 0) << named;
            continue;
        }
        const std::optional<int> code = game.wait_exit(patience_ms);
        ASSERT_TRUE(code.has_value()) << named << ": still running";
        EXPECT_EQ(*code, c.code) << named << "(128 + n: killed by signal n)";
        EXPECT_EQ(game.stderr_text(), c.says) << named;
    }
}

// --no-sound plays without opening any audio device: where none can be opened (which ends a
// window's game with code 111 otherwise), the window still comes and the game plays.
TEST(NoSound, the_window_plays_without_an_audio_device) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    GameLaunch launch;
    launch.capture_stderr = true;
    launch.environment = {{"ALSOFT_DRIVERS", "nonexistent"}};
    launch.arguments = {"--no-sound"};
    GameProcess game(RISEN_GAME_PROGRAM, server.display(), launch);
    GameWindow window(server.display());
    ASSERT_TRUE(window.find(patience_ms)) << "no window: " << game.stderr_text();
    window.send_close_request();
    const std::optional<int> code = game.wait_exit(patience_ms);
    ASSERT_TRUE(code.has_value()) << "still running after the close request";
    EXPECT_EQ(*code, 0) << game.stderr_text();
}

// A display socket that takes the connection and never answers: start-up gives up after its
// time limit with a message, instead of waiting for ever inside the X library.
TEST(SilentDisplay, start_up_gives_up_and_says_so) {
    // An abstract Unix socket of the name Xlib tries first for display :n.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    std::string display;
    for (int n = 500 + getpid() % 400; n < 1000 && display.empty(); ++n) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0)
            display = ":" + std::to_string(n);
    }
    ASSERT_FALSE(display.empty());
    ASSERT_EQ(listen(listener, 4), 0);

    GameLaunch launch;
    launch.capture_stderr = true;
    GameProcess game(RISEN_GAME_PROGRAM, display, launch);
    const auto started = std::chrono::steady_clock::now();
    const std::optional<int> code = game.wait_exit(patience_ms);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    close(listener);
    ASSERT_TRUE(code.has_value()) << "still waiting for the silent display";
    EXPECT_EQ(*code, 1);
    const std::string said = game.stderr_text();
    EXPECT_NE(said.find("did not answer"), std::string::npos) << said;
    EXPECT_NE(said.find("needs a graphical desktop"), std::string::npos) << said;
    std::printf("gave up on the silent display after %.2f s\n", took);
}

} // namespace

namespace {

// Started with standard input, output and error closed (from a desktop launcher, say): the X
// connections must not take descriptors 0 to 2, or a library's line on standard error would
// land in the middle of the X protocol. The libraries are asked to talk (LIBGL_DEBUG,
// ALSOFT_LOGLEVEL) while the game plays.
TEST(ClosedStandardStreams, the_game_plays_on_and_its_x_connections_stay_sound) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    GameLaunch launch;
    launch.close_standard_streams = true;
    launch.environment.push_back({"LIBGL_DEBUG", "verbose"});
    launch.environment.push_back({"ALSOFT_LOGLEVEL", "3"});
    GameProcess game(RISEN_GAME_PROGRAM, server.display(), launch);
    GameWindow window(server.display());
    ASSERT_TRUE(window.find(patience_ms));
    e2e_wait_until(patience_ms, [&] { return window.client_size() == std::pair{640, 400}; });
    window.place();
    ASSERT_TRUE(window.wait_text("Press any key when you're ready to go", patience_ms));
    for (int fd = 0; fd <= 2; ++fd)
        EXPECT_EQ(game.descriptor(fd), "/dev/null") << "descriptor " << fd;

    window.tap(XK_space);
    ASSERT_TRUE(window.wait_text(oxen_question, patience_ms));
    window.type("12");
    DecodedScreen s;
    EXPECT_TRUE(window.wait_text(oxen_question + "12", patience_ms, &s)) << s.text();
    window.send_close_request();
    const std::optional<int> code = game.wait_exit(patience_ms);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}

} // namespace

namespace {

// A game started on a server of its own with the given arguments, its window found, placed and
// at the given client size.
struct ScaledGame {
    ScaledGame(const std::string& screen, std::vector<std::string> arguments,
               std::pair<int, int> size)
        : server(screen) {
        if (!server.ready()) return;
        GameLaunch launch;
        launch.arguments = std::move(arguments);
        game = std::make_unique<GameProcess>(RISEN_GAME_PROGRAM, server.display(), launch);
        window = std::make_unique<GameWindow>(server.display());
        if (!window->find(patience_ms)) return;
        if (!e2e_wait_until(patience_ms, [&] { return window->client_size() == size; })) return;
        window->place();
        ready = true;
    }
    XvfbServer server;
    std::unique_ptr<GameProcess> game;
    std::unique_ptr<GameWindow> window;
    bool ready = false;
};

// The picture at 1x with every pixel drawn as a 2 x 2 block.
ScreenPicture doubled(const ScreenPicture& p) {
    ScreenPicture out;
    out.width = p.width * 2;
    out.height = p.height * 2;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[static_cast<size_t>(y) * out.width + x] =
                p.pixels[static_cast<size_t>(y / 2) * p.width + x / 2];
    return out;
}

// The picture read back from the X server at --scale 2 is the 1x picture with each pixel
// doubled: no smoothing, nothing shifted. (The cursor blinks, so the two games are read until
// they show the same phase.)
TEST(ScaledWindow, at_scale_2_every_pixel_is_a_2x2_block_of_the_1x_picture) {
    ScaledGame one("1024x768x24", {}, {640, 400});
    ASSERT_TRUE(one.ready);
    ScaledGame two("1920x1080x24", {"--scale", "2"}, {1280, 800});
    ASSERT_TRUE(two.ready);
    ASSERT_TRUE(one.window->wait_text("Press any key when you're ready to go", patience_ms));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    bool same = false;
    ScreenPicture big;
    while (!same && std::chrono::steady_clock::now() < give_up) {
        const ScreenPicture small = one.window->capture();
        big = two.window->capture();
        same = small.width == 640 && big == doubled(small);
        if (!same) e2e_pause_ms(30);
    }
    EXPECT_TRUE(same);
    EXPECT_EQ(big.width, 1280);
    EXPECT_EQ(big.height, 800);

    // Dragged to another size, the window snaps back to 2x.
    const auto sizes = two.window->resize(700, 500, {1280, 800}, patience_ms);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), (std::pair{1280, 800}));
}

TEST(ScaledWindow, auto_fits_the_screen) {
    const struct {
        const char* screen;
        std::pair<int, int> size;
    } screens[] = {
        {"1920x1080x24", {1280, 800}},
        {"2560x1440x24", {1920, 1200}},
        {"1366x768x24", {640, 400}},
    };
    for (const auto& s : screens) {
        ScaledGame game(s.screen, {"--scale", "auto"}, s.size);
        EXPECT_TRUE(game.ready) << s.screen << ": "
                                << (game.window ? game.window->client_size().first : 0);
    }
    // Without the option the window is 640 x 400 on any screen.
    ScaledGame plain("2560x1440x24", {}, {640, 400});
    EXPECT_TRUE(plain.ready);
}

} // namespace
