// SPDX-License-Identifier: GPL-3.0-or-later
// The box rules every front end shares, written once in the core, run against each front end
// that has them through its own streams and keys (the page's, Break in a box and no key held
// after one, run in chromium: tests/browser/page_keys_tests.py): the stand-in program's error box
// answered Yes (the answer handed back to the program thread, which goes on), Break in the box, and
// no one left to answer it (both end the game its own way, never past the box). Each front end
// comes in through a Player that types and reads as a player (or a script) there would.
#include "tests/terminal/pty_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// After GoogleTest: Xlib's macros would break its headers.
#ifdef WINDOW_STANDIN_PROGRAM
#include "tests/xvfb_fixture.h"
#include "tools/drive/game_driver.h"

#include <X11/keysym.h>
#endif

namespace {

// Generous: the machine may be busy.
constexpr int patience_ms = 30000;
const std::string went_on = "after the error";

// How the player ends the box.
enum class BoxEnd { yes, break_key, no_one_left };

struct Outcome {
    std::string written;
    // The exit code (128 + the signal for one that ended it); nothing when the program did not
    // end in time.
    std::optional<int> code;
};

std::optional<int> exit_code(std::optional<int> status) {
    if (!status) return std::nullopt;
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// A program on pipes: its standard input written to, its standard output read.
class PipedProgram {
  public:
    explicit PipedProgram(std::vector<std::string> argv) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            std::vector<char*> args;
            for (std::string& a : argv)
                args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(in[0]), close(out[1]);
        input_ = in[1], output_ = out[0];
    }
    ~PipedProgram() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close_input();
        if (output_ >= 0) close(output_);
    }
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    void type(const std::string& bytes) {
        ssize_t ignored = write(input_, bytes.data(), bytes.size());
        (void)ignored;
    }
    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }
    // Whether text shows in the output after offset within the limit.
    bool wait_text(const std::string& text, size_t offset = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
        while (written_.find(text, offset) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    const std::string& written() const { return written_; }
    // The output to its end and the exit status, once the program ended within the limit.
    Outcome finish() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
        while (!status_ && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            } else {
                read_some(10);
            }
        }
        while (read_some(0)) {
        }
        return {written_, exit_code(status_)};
    }

  private:
    bool read_some(int timeout_ms) {
        pollfd fd{output_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0) return false;
        char bytes[4096];
        const ssize_t n = read(output_, bytes, sizeof bytes);
        if (n <= 0) return false;
        written_.append(bytes, static_cast<size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string written_;
    std::optional<int> status_;
};

// Plain text: an answer is a line; the box is its question.
Outcome plain_ends_the_box(BoxEnd how) {
    PipedProgram p({PLAIN_STANDIN_PROGRAM});
    p.type("s\n"); // the title's key, typed ahead
    if (!p.wait_text("Command? ")) return {p.written(), std::nullopt};
    const size_t before = p.written().size();
    p.type("error\n");
    if (!p.wait_text("Continue? (y/n) ", before)) return {p.written(), std::nullopt};
    switch (how) {
    case BoxEnd::yes:
        p.type("y\n");
        p.wait_text(went_on, before);
        p.close_input();
        break;
    case BoxEnd::break_key: p.type("[Break]\n"); break;
    case BoxEnd::no_one_left: p.close_input(); break;
    }
    return p.finish();
}

// The terminal: keys as the terminal sends them, the box drawn over the screen. The terminal is
// not the program's controlling terminal, so that its end comes only through the program's
// reads, as a pipe's does (not as a hang-up signal).
Outcome terminal_ends_the_box(BoxEnd how) {
    PtySession::Options options;
    options.controlling = false;
    PtySession t({TERMINAL_STANDIN_PROGRAM}, options);
    const auto unfinished = [&] { return Outcome{t.output(), std::nullopt}; };
    if (!t.wait_output("STAND-IN")) return unfinished();
    t.type("k");
    if (!t.wait_output("Command?")) return unfinished();
    const size_t before = t.output().size();
    t.type("error\r");
    if (!t.wait_output("[ Yes (Y) ]", before)) return unfinished();
    switch (how) {
    case BoxEnd::yes:
        t.type("y");
        t.wait_output(went_on, before);
        t.hang_up();
        break;
    case BoxEnd::break_key: t.type("\x03"); break; // Ctrl+C, the terminal's Break
    case BoxEnd::no_one_left: t.hang_up(); break;
    }
    const std::optional<int> status = t.wait_exit();
    return {t.output(), exit_code(status)};
}

// The headless runner: a script, and its answer to boxes (--dialog) for the player who said
// Yes; Break is typed by the script.
Outcome headless_ends_the_box(BoxEnd how) {
    char folder[] = "/tmp/risen-rules-XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    const std::string script = std::string(folder) + "/box.script";
    std::ofstream(script) << "\nerror\n" << (how == BoxEnd::break_key ? "@keys \\[Break]\n" : "");
    Outcome o;
    {
        PipedProgram p({HEADLESS_STANDIN_PROGRAM, "--dialog", "yes", script});
        o = p.finish();
    }
    std::remove(script.c_str());
    rmdir(folder);
    return o;
}

#ifdef WINDOW_STANDIN_PROGRAM
// The window on a private X server: keys through XTest, the box a window of its own, found by
// its caption and given the focus, the game's screen read back from its picture.
Outcome window_ends_the_box(BoxEnd how) {
    XvfbServer server;
    if (!server.ready()) return {"no X server", std::nullopt};
    GameLaunch launch;
    launch.capture_stderr = true;
    GameProcess game(WINDOW_STANDIN_PROGRAM, server.display(), launch);
    GameWindow window(server.display());
    if (!window.find(patience_ms)) return {game.stderr_text(), std::nullopt};
    e2e_wait_until(patience_ms, [&] { return window.client_size() == std::pair{640, 400}; });
    window.place();
    DecodedScreen s;
    if (!window.wait_text("STAND-IN", patience_ms, &s)) return {s.text(), std::nullopt};
    window.type("k");
    if (!window.wait_text("Command?", patience_ms, &s)) return {s.text(), std::nullopt};
    window.type("error\n");
    GameWindow box(server.display());
    if (!box.find(patience_ms, "Unhandled Error #5")) return {window.screen().text(), std::nullopt};
    box.place();
    std::string written;
    switch (how) {
    case BoxEnd::yes:
        box.tap(XK_y);
        window.wait_text(went_on, patience_ms, &s);
        written = s.text();
        window.send_close_request();
        break;
    case BoxEnd::break_key:
        // Ctrl+Pause, the window's Ctrl+Break. Its window may be gone at once: nothing is read
        // back from it afterwards (Xlib ends a client that asks about a window that is gone).
        written = window.screen().text();
        box.tap(XK_Pause, XK_Control_L);
        break;
    case BoxEnd::no_one_left: break;
    }
    const std::optional<int> code = game.wait_exit(patience_ms);
    return {written + game.stderr_text(), code};
}
#endif

struct FrontEndCase {
    const char* name;
    Outcome (*ends_the_box)(BoxEnd);
    std::vector<BoxEnd> rules; // the box rules this front end has
};

const FrontEndCase front_ends[] = {
    {"plain", plain_ends_the_box, {BoxEnd::yes, BoxEnd::break_key, BoxEnd::no_one_left}},
    {"terminal", terminal_ends_the_box, {BoxEnd::yes, BoxEnd::break_key, BoxEnd::no_one_left}},
    // Its boxes are answered by the script's options; no one is ever there.
    {"headless", headless_ends_the_box, {BoxEnd::yes, BoxEnd::break_key}},
#ifdef WINDOW_STANDIN_PROGRAM
    // Its box is a window of its own; closing the game's window is the close request.
    {"window", window_ends_the_box, {BoxEnd::yes, BoxEnd::break_key}},
#endif
};

struct RuleCase {
    const FrontEndCase* front_end;
    BoxEnd how;
};

std::vector<RuleCase> every_rule_of_every_front_end() {
    std::vector<RuleCase> cases;
    for (const FrontEndCase& f : front_ends)
        for (const BoxEnd how : f.rules)
            cases.push_back({&f, how});
    return cases;
}

std::string case_name(const RuleCase& c) {
    const char* rule = c.how == BoxEnd::yes         ? "yes_hands_the_answer_to_the_program"
                       : c.how == BoxEnd::break_key ? "break_ends_the_game"
                                                    : "no_one_left_ends_the_game";
    return std::string(c.front_end->name) + "_" + rule;
}

class BoxRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BoxRules, the_box_ends_as_the_rule_says) {
    const RuleCase& c = GetParam();
    const Outcome o = c.front_end->ends_the_box(c.how);
    ASSERT_TRUE(o.code.has_value()) << "the game did not end; it wrote:\n" << o.written;
    EXPECT_EQ(*o.code, 0) << o.written;
    if (c.how == BoxEnd::yes) {
        EXPECT_NE(o.written.find(went_on), std::string::npos)
            << "the program did not go on with the answer:\n"
            << o.written;
    } else {
        // The game ends its own way out of the box, never past it.
        EXPECT_EQ(o.written.find(went_on), std::string::npos)
            << "the program went on past the box:\n"
            << o.written;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFrontEnd, BoxRules,
                         ::testing::ValuesIn(every_rule_of_every_front_end()),
                         [](const auto& info) { return case_name(info.param); });

} // namespace
