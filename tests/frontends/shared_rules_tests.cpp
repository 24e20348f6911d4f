// SPDX-License-Identifier: GPL-3.0-or-later
// The rules every front end shares, written once in the core, run against each front end that
// has them through its own streams: the stand-in program's error box answered with a key (the
// hand-off back to the program thread), Break in the box, and no one left to answer it. Each
// front end comes in through a Player that types and reads the way a player there would.
#include "tests/terminal/pty_session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Generous: the machine may be busy.
constexpr int patience_ms = 30000;

// One front end, driven as its player would: through to the stand-in's question, keys and
// lines typed, the player gone.
class Player {
  public:
    virtual ~Player() = default;
    // Whether text shows in what was written after offset within the limit.
    virtual bool wait_text(const std::string& text, size_t offset = 0) = 0;
    virtual const std::string& written() = 0;
    // The stand-in's command, typed at its question.
    virtual void command(const std::string& line) = 0;
    // Answers the open box with Yes.
    virtual void yes() = 0;
    virtual void press_break() = 0;
    // No one is there any more: the input ends, or the terminal goes away.
    virtual void leave() = 0;
    // The exit status (waitpid's) once the program ended within the limit.
    virtual std::optional<int> wait_exit() = 0;
    // What the box shows once it is open.
    virtual std::string box_shown() const = 0;
};

// Plain text: standard input and output are pipes, an answer is a line.
class PlainPlayer : public Player {
  public:
    PlainPlayer() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            execl(PLAIN_STANDIN_PROGRAM, PLAIN_STANDIN_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]), close(out[1]);
        input_ = in[1], output_ = out[0];
        // The title's key, typed ahead.
        type("s\n");
        wait_text("Command? ", 0);
    }
    ~PlainPlayer() override {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
    }
    bool wait_text(const std::string& text, size_t offset) override {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
        while (written_.find(text, offset) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    const std::string& written() override { return written_; }
    void command(const std::string& line) override { type(line + "\n"); }
    void yes() override { type("y\n"); }
    void press_break() override { type("[Break]\n"); }
    void leave() override {
        close(input_);
        input_ = -1;
    }
    std::optional<int> wait_exit() override {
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
        return status_;
    }
    std::string box_shown() const override { return "Continue? (y/n) "; }

  private:
    void type(const std::string& bytes) {
        ssize_t ignored = write(input_, bytes.data(), bytes.size());
        (void)ignored;
    }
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

// The terminal: a pseudo-terminal, keys as the terminal sends them. Not the program's
// controlling terminal, so that its end comes only as the end of its input, as a pipe's does.
class TerminalPlayer : public Player {
  public:
    TerminalPlayer() : session_({TERMINAL_STANDIN_PROGRAM}, not_controlling()) {
        session_.wait_output("STAND-IN");
        session_.type("k");
        session_.wait_output("Command?");
    }
    bool wait_text(const std::string& text, size_t offset) override {
        return session_.wait_output(text, offset);
    }
    const std::string& written() override { return session_.output(); }
    void command(const std::string& line) override { session_.type(line + "\r"); }
    void yes() override { session_.type("y"); }
    // Ctrl+C, the terminal's Break.
    void press_break() override { session_.type("\x03"); }
    void leave() override { session_.hang_up(); }
    std::optional<int> wait_exit() override { return session_.wait_exit(); }
    std::string box_shown() const override { return "[ Yes (Y) ]"; }

  private:
    static PtySession::Options not_controlling() {
        PtySession::Options options;
        options.controlling = false;
        return options;
    }
    PtySession session_;
};

struct FrontEndCase {
    const char* name;
    std::function<std::unique_ptr<Player>()> start;
};

const FrontEndCase front_ends[] = {
    {"plain", [] { return std::make_unique<PlainPlayer>(); }},
    {"terminal", [] { return std::make_unique<TerminalPlayer>(); }},
};

// The stand-in's error box, open.
void open_box(Player& p) {
    const size_t before = p.written().size();
    p.command("error");
    ASSERT_TRUE(p.wait_text(p.box_shown(), before)) << "the box";
}

// The box ended the game its own way: in order, exit code 0, never past the box.
void expect_ended_at_the_box(Player& p) {
    const std::optional<int> status = p.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the game did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(p.written().find("after the error"), std::string::npos)
        << "the program went on past the box";
}

class SharedRules : public ::testing::TestWithParam<FrontEndCase> {};

// The box's answer goes back to the program thread, which goes on with it.
TEST_P(SharedRules, a_box_answered_with_a_key_hands_the_answer_to_the_program) {
    const std::unique_ptr<Player> p = GetParam().start();
    open_box(*p);
    const size_t before = p->written().size();
    p->yes();
    EXPECT_TRUE(p->wait_text("after the error", before));
    EXPECT_TRUE(p->wait_text("Command?", before)) << "the next question";
}

TEST_P(SharedRules, break_in_a_box_ends_the_game) {
    const std::unique_ptr<Player> p = GetParam().start();
    open_box(*p);
    p->press_break();
    expect_ended_at_the_box(*p);
}

TEST_P(SharedRules, a_box_no_one_is_left_to_answer_ends_the_game) {
    const std::unique_ptr<Player> p = GetParam().start();
    open_box(*p);
    p->leave();
    expect_ended_at_the_box(*p);
}

INSTANTIATE_TEST_SUITE_P(EveryFrontEnd, SharedRules, ::testing::ValuesIn(front_ends),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
