// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a bare pseudo-terminal: signals and stops as a shell or the system sends them,
// a terminal that stops reading, terminals of other kinds and sizes, and the settings of the
// player's environment (locale, NO_COLOR, stale LINES and COLUMNS). A terminal emulator in
// between would hide some of these (it reads whatever is written, and keeps its own modes).
#include "tests/terminal/pty_session.h"

#include "tests/bounded_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string game = RISEN_GAME_PROGRAM;
const std::string standin = TERMINAL_STANDIN_PROGRAM;
const std::string title = "Road of the Risen 1837";

std::vector<std::string> play(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {game, "--terminal", "--no-sound"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

// The title drawn and the terminal in the game's mode.
::testing::AssertionResult at_title(PtySession& t, size_t offset = 0) {
    if (!t.wait_output(title, offset)) return ::testing::AssertionFailure() << "no title";
    if (!t.wait_mode(true)) return ::testing::AssertionFailure() << "no raw mode";
    return ::testing::AssertionSuccess();
}

// The terminal as the game found it: cooked, echoing, the main screen back.
::testing::AssertionResult given_back(PtySession& t) {
    if (!t.wait_mode(false)) return ::testing::AssertionFailure() << "still in the game's mode";
    if (!left_alternate_screen(t.output()))
        return ::testing::AssertionFailure() << "still on the alternate screen";
    return ::testing::AssertionSuccess();
}

// Stops from outside and from the keyboard, then fg: the shell gets a cooked terminal and the
// main screen, and fg gives the game its own mode and a whole screen again.
TEST(TerminalStops, every_stop_gives_the_shell_the_terminal_and_fg_takes_it_back_and_redraws) {
    enum class How { ctrl_z, sigtstp, sigstop };
    for (How how : {How::ctrl_z, How::sigtstp, How::sigstop}) {
        SCOPED_TRACE(how == How::ctrl_z ? "Ctrl+Z" : how == How::sigtstp ? "SIGTSTP" : "SIGSTOP");
        PtySession t(play(), {.environment = {}, .rows = 25, .columns = 80, .shell = true});
        ASSERT_GT(t.program(), 0);
        ASSERT_TRUE(at_title(t));
        const size_t before_stop = t.output().size();
        if (how == How::ctrl_z) t.type("\x1a");
        if (how == How::sigtstp) kill(t.program(), SIGTSTP);
        if (how == How::sigstop) kill(t.program(), SIGSTOP);
        ASSERT_TRUE(t.wait_foreground(false)) << "the shell did not get the terminal";
        ASSERT_TRUE(t.wait_output("Stopped", before_stop));
        if (how != How::sigstop) {
            // SIGSTOP cannot be caught: nothing can give the terminal back before it.
            EXPECT_TRUE(t.wait_mode(false));
            EXPECT_NE(t.output().find("\x1b[?1049l", before_stop), std::string::npos)
                << "the main screen was not given back";
        }

        const size_t before_fg = t.output().size();
        t.type("fg\r");
        ASSERT_TRUE(t.wait_foreground(true));
        EXPECT_TRUE(at_title(t, before_fg)) << "no whole screen after fg";
        // Keys reach the game at once, without Enter and without the terminal's echo.
        const size_t before_key = t.output().size();
        t.type("x");
        EXPECT_TRUE(t.wait_output("oxen", before_key) || t.wait_output("\x1b[", before_key));
        EXPECT_TRUE(t.wait_mode(true));

        t.type("\x03");
        ASSERT_TRUE(t.wait_gone());
        EXPECT_TRUE(given_back(t));
    }
}

// A signal whose default ends the process: the terminal back first, then the end the signal
// would have made.
TEST(TerminalSignals, a_signal_that_ends_the_process_gives_the_terminal_back_first) {
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGRTMIN + 3}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession t(play(), {});
        ASSERT_TRUE(at_title(t));
        kill(t.program(), sig);
        const std::optional<int> status = t.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
        EXPECT_TRUE(given_back(t));
    }
}

// A terminal that stops reading (a stopped emulator, a stalled link) holds the game's writes;
// the close signals still end it at once, with the terminal's settings given back.
TEST(TerminalSignals, the_close_signals_end_the_game_while_the_terminal_does_not_read) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession t(play(), {});
        ASSERT_TRUE(at_title(t));
        t.stop_output(true);
        // Ctrl+L: a whole screen to write, which the terminal does not take.
        for (int i = 0; i < 20; ++i)
            t.type("\x0c");
        t.read_for(300);
        kill(t.program(), sig);
        const std::optional<int> status = t.wait_exit(10000);
        t.stop_output(false);
        ASSERT_TRUE(status.has_value()) << "still running 10 s after the signal";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_TRUE(t.wait_mode(false));
    }
}

// Stops the terminal's output (as a stopped emulator or a stalled link does) and has the game
// write to it: Ctrl+L, a whole new screen, until the game takes no more keys, held in its write
// (the keys typed since then wait unread). False if it never is.
bool hold_game_writing(PtySession& t) {
    t.stop_output(true);
    for (int i = 0; i < 300; ++i) {
        t.type("\x0c");
        if (wait_until([&] { return t.unread_input() >= 3; }, std::chrono::milliseconds(100)))
            return true;
    }
    return false;
}

// How a game ended by sig while its terminal did not read left the terminal.
void check_end_while_unread(PtySession& t, int sig, int status) {
    const bool orderly = sig == SIGTERM || sig == SIGHUP || sig == SIGINT;
    if (orderly) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    }
    EXPECT_TRUE(given_back(t));
    const std::string& out = t.output();
    const size_t hidden = out.rfind("\x1b[?25l"), shown = out.rfind("\x1b[?25h");
    EXPECT_TRUE(shown != std::string::npos && (hidden == std::string::npos || shown > hidden))
        << "the cursor is left hidden";
}

// Whatever ends the game while its terminal is not being read, the terminal gets back its main
// screen and its cursor once it reads again within a moment, as well as its settings.
void end_while_unread(int sig) {
    SCOPED_TRACE(strsignal(sig));
    for (int attempt = 1;; ++attempt) {
        PtySession t(play(), {});
        ASSERT_TRUE(at_title(t));
        ASSERT_TRUE(hold_game_writing(t)) << "the game never waited for the terminal";
        const auto killed = std::chrono::steady_clock::now();
        kill(t.program(), sig);
        // The terminal goes on not reading for a quarter of a second (the game may wait a
        // second).
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        t.stop_output(false);
        const auto unread_for = std::chrono::steady_clock::now() - killed;
        const std::optional<int> status = t.wait_exit(10000);
        ASSERT_TRUE(status.has_value()) << "still running 10 s after the signal";
        // A busy machine that let this test sleep past half the game's second shows nothing of
        // the game: that case is played again.
        if (unread_for > std::chrono::milliseconds(500) && attempt < 5) {
            std::printf(
                "%s: the terminal read again only after %lld ms; again\n", strsignal(sig),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(unread_for).count()));
            continue;
        }
        check_end_while_unread(t, sig, *status);
        return;
    }
}

struct NoCoreDumps : ::testing::Test {
    void SetUp() override {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    }
};

TEST_F(NoCoreDumps, every_ending_signal_gives_back_a_terminal_that_is_not_being_read) {
    for (int sig : {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGSTKFLT, SIGPWR,
                    SIGSEGV,   SIGBUS,  SIGILL,  SIGFPE,  SIGABRT, SIGTRAP,   SIGSYS})
        end_while_unread(sig);
}

TEST_F(NoCoreDumps, every_real_time_signal_gives_back_a_terminal_that_is_not_being_read) {
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        end_while_unread(sig);
}

// A system shutting down does not wait for a player to answer an error box.
TEST(TerminalSignals, the_close_signals_end_the_game_while_an_error_box_is_open) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        PtySession t({standin}, {});
        ASSERT_TRUE(t.wait_output("STAND-IN"));
        t.type("k");
        ASSERT_TRUE(t.wait_output("Command?"));
        t.type("error\r");
        ASSERT_TRUE(t.wait_output("[ Yes (Y) ]"));
        kill(t.program(), sig);
        const std::optional<int> status = t.wait_exit(10000);
        ASSERT_TRUE(status.has_value()) << "the box held the end";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
        EXPECT_TRUE(given_back(t));
    }
}

// Terminals of other kinds, as Debian's terminfo describes them.
TEST(TerminalKinds, a_terminal_that_cannot_place_the_cursor_is_refused_like_an_unknown_one) {
    for (const char* term : {"TERM=dumb", "TERM=no-such-terminal-anywhere"}) {
        SCOPED_TRACE(term);
        PtySession t(play(), {.environment = {term}});
        const std::optional<int> status = t.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
        EXPECT_NE(t.output().find("the terminal could not be set up (check TERM); --plain "),
                  std::string::npos)
            << t.output();
        EXPECT_EQ(t.output().find(title), std::string::npos) << "drew on it anyway";
    }
}

TEST(TerminalKinds, a_vt100_gets_its_padding_and_the_prompt_below_the_picture) {
    for (const char* term : {"TERM=vt100", "TERM=vt102"}) {
        SCOPED_TRACE(term);
        PtySession t(play(), {.environment = {term}});
        ASSERT_TRUE(at_title(t));
        t.type("\x03");
        ASSERT_TRUE(t.wait_exit().has_value());
        EXPECT_TRUE(t.wait_mode(false));
        EXPECT_EQ(t.output().find("$<"), std::string::npos) << "padding written raw";
        // No alternate screen: the cursor goes to the last row, and on to a fresh line.
        const std::string tail = t.output().substr(t.output().size() - 16);
        EXPECT_NE(tail.find("\x1b[25;1H"), std::string::npos) << ::testing::PrintToString(tail);
        EXPECT_EQ(tail.substr(tail.size() - 2), "\r\n");
    }
}

// tmux's, GNU screen's and ansi's terminal types cannot clear in a colour ("bce"): a whole new
// screen there is no screenful of spaces, the game's grey on black being the terminal's own
// colours, unless the terminal says those are light (then the black must be painted).
TEST(TerminalKinds, a_terminal_that_cannot_clear_in_colour_is_cleared_without_spaces) {
    struct Case {
        std::vector<std::string> environment;
        bool painted;
    };
    for (const Case& c : {Case{{"TERM=xterm-256color"}, false}, Case{{"TERM=screen"}, false},
                          Case{{"TERM=tmux-256color"}, false}, Case{{"TERM=ansi"}, false},
                          Case{{"TERM=screen", "COLORFGBG=15;0"}, false},
                          Case{{"TERM=screen", "COLORFGBG=0;default;15"}, true},
                          Case{{"TERM=tmux-256color", "COLORFGBG=0;7"}, true}}) {
        SCOPED_TRACE(::testing::PrintToString(c.environment));
        PtySession t(play(), {.environment = c.environment});
        ASSERT_TRUE(at_title(t));
        const size_t before = t.output().size();
        t.type("\x0c");
        ASSERT_TRUE(t.wait_output(title, before)) << "no redraw on Ctrl+L";
        size_t longest = 0, run = 0;
        for (size_t i = before; i < t.output().size(); ++i) {
            run = t.output()[i] == ' ' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (c.painted)
            EXPECT_GE(longest, 80u) << "the black was not painted";
        else
            EXPECT_LT(longest, 80u) << "cleared with spaces";
        t.type("\x03");
        EXPECT_TRUE(t.wait_exit().has_value());
    }
}

// The size the terminal reports wins over LINES and COLUMNS left in the environment; a smaller
// terminal than 80x24 asks for more, and the keys typed meanwhile wait for the screen (but
// Ctrl+C, which ends the game at once).
TEST(TerminalSizes, the_reported_size_wins_and_keys_typed_while_too_small_wait_for_the_screen) {
    {
        PtySession t(play(), {.environment = {"LINES=20", "COLUMNS=60"}});
        EXPECT_TRUE(at_title(t));
        t.type("\x03");
        EXPECT_TRUE(t.wait_exit().has_value());
    }
    PtySession t(play(), {.environment = {}, .rows = 23});
    ASSERT_TRUE(t.wait_output("Please make the terminal at least"));
    ASSERT_TRUE(t.wait_mode(true));
    // The key taken from the terminal while it is too small: typed while the game is stopped,
    // so that its arrival on the terminal and the game's read of it are each seen.
    kill(t.program(), SIGSTOP);
    t.type("x");
    ASSERT_TRUE(wait_until([&] { return t.unread_input() == 1; })) << "the key did not arrive";
    kill(t.program(), SIGCONT);
    ASSERT_TRUE(wait_until([&] { return t.unread_input() == 0; })) << "the game did not read it";
    t.read_for(200);
    EXPECT_EQ(t.output().find("team of oxen"), std::string::npos) << "the game went on unseen";
    const size_t before = t.output().size();
    t.resize(24, 80);
    ASSERT_TRUE(t.wait_output("How much do you want to pay for a team of oxen?", before))
        << "the key typed while too small was lost";
    t.resize(20, 70);
    ASSERT_TRUE(t.wait_output("Please make the terminal at least", before));
    t.type("\x03");
    const std::optional<int> status = t.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// What the player's environment asks for: no colours with NO_COLOR, ASCII look-alikes and a
// note in a locale that is not UTF-8, a whole new screen on Ctrl+L.
TEST(TerminalEnvironment, no_color_ascii_locales_and_ctrl_l) {
    // A colour set by SGR: 30-37, 40-47, 90-97, 100-107, 38;5;n and 48;5;n.
    const auto has_colour = [](const std::string& out) {
        static const std::regex colour("\x1b\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]");
        return std::regex_search(out, colour);
    };
    {
        PtySession t(play(), {});
        ASSERT_TRUE(at_title(t));
        EXPECT_TRUE(has_colour(t.output()));
        const size_t before = t.output().size();
        t.type("\x0c");
        EXPECT_TRUE(t.wait_output("\x1b[2J", before)) << "no clear on Ctrl+L";
        EXPECT_TRUE(t.wait_output(title, before)) << "no redraw on Ctrl+L";
        t.type("\x03");
        EXPECT_TRUE(t.wait_exit().has_value());
    }
    {
        PtySession t(play(), {.environment = {"NO_COLOR=1"}});
        ASSERT_TRUE(at_title(t));
        t.type("x");
        t.read_for(500);
        EXPECT_FALSE(has_colour(t.output()));
        t.type("\x03");
        EXPECT_TRUE(t.wait_exit().has_value());
    }
    // A locale whose characters are not UTF-8: the C locale (ASCII). The game's own screens
    // are ASCII: nothing to say about look-alikes at the end.
    {
        PtySession t(play(), {.environment = {"LANG=C", "LC_ALL=C"}});
        ASSERT_TRUE(at_title(t));
        t.type("x");
        ASSERT_TRUE(t.wait_output("team of oxen"));
        t.type("\x03");
        ASSERT_TRUE(t.wait_exit().has_value());
        EXPECT_EQ(t.output().find("shown in ASCII"), std::string::npos) << "nothing was";
    }
    // A box's frame is drawn in look-alikes there, and said so at the end.
    PtySession t({standin}, {.environment = {"LANG=C", "LC_ALL=C"}});
    ASSERT_TRUE(t.wait_output("STAND-IN"));
    t.type("k");
    ASSERT_TRUE(t.wait_output("Command?"));
    t.type("error\r");
    ASSERT_TRUE(t.wait_output("[ Yes (Y) ]"));
    t.type("y");
    ASSERT_TRUE(t.wait_output("after the error"));
    t.type("\x03");
    ASSERT_TRUE(t.wait_exit().has_value());
    const std::string& out = t.output();
    const size_t note = out.find("a UTF-8 locale shows the real characters");
    EXPECT_NE(note, std::string::npos);
    for (size_t i = 0; i < std::min(note, out.size()); ++i)
        ASSERT_LT(static_cast<unsigned char>(out[i]), 0x80) << "a byte that is not ASCII at " << i;
}

// In a UTF-8 locale the box's frame is the Unicode box characters, whatever the terminal type
// says of its line drawing: TERM=ansi's would be bytes of the PC's code page ("\xda\xc4\xbf").
TEST(TerminalKinds, a_box_frame_is_unicode_in_a_utf8_locale_on_every_terminal_type) {
    for (const char* term : {"TERM=ansi", "TERM=xterm-256color", "TERM=linux", "TERM=vt100"}) {
        SCOPED_TRACE(term);
        PtySession t({standin}, {.environment = {term}});
        ASSERT_TRUE(t.wait_output("STAND-IN"));
        t.type("k");
        ASSERT_TRUE(t.wait_output("Command?"));
        const size_t before = t.output().size();
        t.type("error\r");
        ASSERT_TRUE(t.wait_output("[ Yes (Y) ]", before));
        t.read_for(100);
        const std::string box = t.output().substr(before);
        for (const char* piece : {"\u250c", "\u2500", "\u2510", "\u2502", "\u2514", "\u2518"})
            EXPECT_NE(box.find(piece), std::string::npos) << piece;
        EXPECT_EQ(box.find("\xc3\x9a"), std::string::npos) << "a corner as the code page's";
        EXPECT_EQ(box.find("\x1b(0"), std::string::npos) << "the line-drawing set";
        t.type("\x03");
        ASSERT_TRUE(t.wait_exit().has_value());
    }
}

} // namespace
