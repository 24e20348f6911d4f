// The program in a real terminal emulator (tmux at 80x25): the same screens as the headless
// runner for the same keys, resizing, every way to end it giving the terminal back, and dialogs.
#include "tests/terminal/tmux_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string game = std::string(RISEN_GAME_PROGRAM);
const std::string standin = std::string(TERMINAL_STANDIN_PROGRAM);

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// One screen of a headless transcript: the rows, and the cursor (from 1).
struct TranscriptScreen {
    int row = 0, col = 0;
    std::vector<std::string> rows;
};

std::vector<TranscriptScreen> headless_screens(const std::string& script, const std::string& args) {
    std::string text;
    FILE* pipe = popen(
        ("ALSOFT_DRIVERS=null '" RISEN_HEADLESS_PROGRAM "' " + args + " '" + script + "'").c_str(),
        "r");
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe);
    std::vector<TranscriptScreen> screens;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        TranscriptScreen s;
        if (std::sscanf(line.c_str(), "=== screen %*d row %d col %d", &s.row, &s.col) != 2)
            continue;
        for (int r = 0; r < 25 && std::getline(in, line); ++r) {
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            s.rows.push_back(line);
        }
        screens.push_back(s);
    }
    return screens;
}

std::vector<std::string> padded(std::vector<std::string> rows) {
    rows.resize(25);
    return rows;
}

// The last n rows that are not empty, oldest first ("" where there are fewer).
std::vector<std::string> last_rows(const std::vector<std::string>& rows, size_t n) {
    std::vector<std::string> found;
    for (auto r = rows.rbegin(); r != rows.rend() && found.size() < n; ++r)
        if (!r->empty()) found.insert(found.begin(), *r);
    while (found.size() < n)
        found.insert(found.begin(), "");
    return found;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const std::string& r : rows)
        s += r + "\n";
    return s;
}

// A script line as tmux keys: "@keys TEXT" types TEXT alone, anything else is typed then Enter.
void type_line(TmuxSession& t, const std::string& line) {
    if (line.rfind("@keys ", 0) == 0) {
        t.type(line.substr(6));
    } else {
        t.type(line);
        t.keys({"Enter"});
    }
}

// The game's first key is typed before it starts: it then meets it at its first look at the
// keys, which is what the headless runner's --title-polls 0 does (the title counts its empty
// looks to seed the random numbers).
void type_ahead_and_go(TmuxSession& t, const std::string& key) {
    t.type(key);
    // The cooked terminal echoes it: it waits in the terminal's input.
    ASSERT_TRUE(t.wait_screen([&](const auto& rows) { return !rows.empty() && rows[0] == key; }));
    t.go();
}

TEST(TerminalGame, a_scripted_game_shows_the_headless_runners_screens_and_its_end_exits_0) {
    // Title to the first status report and on to the game's end, no shooting (its score
    // depends on the clock).
    const std::string script = std::string(GOLDEN_DIR) + "/starvation.script";
    std::vector<std::string> lines = read_lines(script);
    ASSERT_EQ(lines.front(), "@keys x");
    const std::vector<TranscriptScreen> expected = headless_screens(script, "--title-polls 0");
    ASSERT_EQ(expected.size(), lines.size());

    TmuxSession t(shell_quote(game) + " --terminal");
    ASSERT_TRUE(t.started());
    type_ahead_and_go(t, "x");
    // Screen 1 is the title as the typed-ahead key is taken: gone at once here.
    for (size_t i = 1; i < lines.size(); ++i) {
        SCOPED_TRACE("screen " + std::to_string(i + 1) + ", before typing " + lines[i]);
        const std::vector<std::string> want = padded(expected[i].rows);
        ASSERT_TRUE(t.wait_screen([&](const auto& rows) { return padded(rows) == want; }))
            << "expected:\n"
            << joined(want) << "shown:\n"
            << joined(padded(t.screen()));
        // The questions show the cursor where the transcript has it (the end prompt hides it).
        const TmuxSession::Cursor c = t.cursor();
        if (lines[i] != "@keys x") {
            EXPECT_TRUE(c.visible);
            EXPECT_EQ(c.y + 1, expected[i].row);
            EXPECT_EQ(c.x + 1, expected[i].col);
        }
        type_line(t, lines[i]);
    }
    EXPECT_EQ(t.wait_exit(), 0) << t.program_stderr();
    EXPECT_EQ(t.settings_after(), t.settings_before());
}

TEST(TerminalGame, smaller_than_80x25_asks_for_more_and_growing_back_shows_the_screen) {
    TmuxSession t(shell_quote(game) + " --terminal");
    ASSERT_TRUE(t.started());
    t.go();
    ASSERT_TRUE(t.wait_text("Press any key when you're ready to go"));
    const std::vector<std::string> title = t.screen();
    for (const char* size : {"-x 79 -y 25", "-x 80 -y 24", "-x 40 -y 10"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(t.tmux(std::string("resize-window ") + size));
        EXPECT_TRUE(t.wait_text("80 columns wide and 25 rows high")) << joined(t.screen());
        EXPECT_FALSE(t.wait_text("Road of the Risen", 200));
        ASSERT_TRUE(t.tmux("resize-window -x 80 -y 25"));
        EXPECT_TRUE(t.wait_screen([&](const auto& rows) { return rows == title; }))
            << joined(t.screen());
    }
    // The game waited underneath and still takes its key.
    t.type("x");
    EXPECT_TRUE(t.wait_text("How much do you want to pay for a team of oxen?"));
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(TerminalGame, ctrl_c_hangup_terminate_a_killed_session_and_a_crash_give_the_terminal_back) {
    struct Case {
        const char* how;
        const char* term;
        int code;
    };
    for (Case c : {Case{"ctrl-c", "screen", 0}, Case{"hangup", "screen-256color", 0},
                   Case{"terminate", "screen", 0}, Case{"kill-session", "screen-256color", 0},
                   Case{"crash", "screen", 128 + SIGSEGV}}) {
        SCOPED_TRACE(c.how);
        // Without --terminal and without a display: the terminal is chosen; without an audio
        // device: silence.
        TmuxSession t("env ALSOFT_DRIVERS=nonexistent " + shell_quote(game), c.term);
        ASSERT_TRUE(t.started());
        t.go();
        ASSERT_TRUE(t.wait_text("Press any key when you're ready to go"));
        t.type("x");
        ASSERT_TRUE(t.wait_text("How much do you want to pay for a team of oxen?"));
        const std::string how = c.how;
        if (how == "ctrl-c") t.keys({"C-c"});
        if (how == "hangup") kill(t.program_pid(), SIGHUP);
        if (how == "terminate") kill(t.program_pid(), SIGTERM);
        if (how == "kill-session") t.tmux("kill-session");
        if (how == "crash") kill(t.program_pid(), SIGSEGV);
        EXPECT_EQ(t.wait_exit(), c.code) << t.program_stderr();
        if (how != "kill-session") {
            // Back on the main screen, with the cursor shown.
            EXPECT_EQ(t.settings_after(), t.settings_before());
            EXPECT_FALSE(t.wait_text("How much do you want", 200)) << joined(t.screen());
            EXPECT_TRUE(t.cursor().visible);
        }
        // Said once the terminal was back (the test cannot see when; its place is at the end).
        if (how != "crash") {
            EXPECT_NE(t.program_stderr().find("without sound"), std::string::npos)
                << t.program_stderr();
        }
    }
}

TEST(TerminalGame, ctrl_z_stops_it_with_the_terminal_given_back_and_fg_redraws_and_goes_on) {
    // A shell with job control, as a player has.
    TmuxSession t("sh -c " +
                  shell_quote("exec env PS1=ready- bash --norc --noprofile -i 2>/dev/tty"));
    ASSERT_TRUE(t.started());
    t.go();
    ASSERT_TRUE(t.wait_text("ready-"));
    t.type(shell_quote(game) + " --terminal");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_text("Press any key when you're ready to go"));
    t.type("x");
    ASSERT_TRUE(t.wait_text("How much do you want to pay for a team of oxen?"));
    t.type("14");
    ASSERT_TRUE(t.wait_text("team of oxen? 14"));
    t.keys({"C-z"});
    ASSERT_TRUE(t.wait_text("Stopped")) << joined(t.screen());
    // The shell's commands run with the settings the terminal had before the game.
    t.type("stty -g | cmp -s - before && echo SAME-$((1+1))");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_text("SAME-2")) << joined(t.screen());
    t.type("fg");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_text("team of oxen? 14")) << joined(t.screen());
    EXPECT_FALSE(t.wait_text("Stopped", 0)) << "the whole screen is drawn again";
    t.type("0");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_text("How much do you want to spend on food?")) << joined(t.screen());
    t.keys({"C-c"});
    ASSERT_TRUE(t.wait_text("ready-"));
    t.type("echo EXIT-$?-$((1+1))");
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_text("EXIT-0-2")) << joined(t.screen());
}

TEST(TerminalGame, keys_reach_the_program_as_the_key_table_says) {
    TmuxSession t(shell_quote(standin));
    ASSERT_TRUE(t.started());
    type_ahead_and_go(t, "k");
    ASSERT_TRUE(t.wait_text("polls 0")) << joined(t.screen());
    struct Case {
        std::vector<std::string> keys;
        const char* shown;
    };
    const Case cases[] = {
        {{"a"}, "key 97"},       {{"Escape"}, "key 27"}, {{"BSpace"}, "key 8"},
        {{"Tab"}, "key 9"},      {{"Up"}, "key 0 72"},   {{"Left"}, "key 0 75"},
        {{"Home"}, "key 0 71"},  {{"End"}, "key 0 79"},  {{"PPage"}, "key 0 73"},
        {{"NPage"}, "key 0 81"}, {{"IC"}, "key 0 82"},   {{"DC"}, "key 0 83"},
        {{"F1"}, "key 0 59"},    {{"F5"}, "key 0 63"},   {{"F10"}, "key 0 68"},
        {{"F12"}, "key 0 134"},  {{"C-a"}, "key 1"},     {{"C-Up"}, "key 0 141"},
        {{"M-x"}, "key 0 45"},   {{"é"}, "key 130"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        t.type("key");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_screen([](const auto& rows) {
            return last_rows(rows, 1)[0] == "Command? key";
        })) << joined(t.screen());
        t.keys(c.keys);
        // The answer, then the next question.
        EXPECT_TRUE(t.wait_screen([&](const auto& rows) {
            const auto last = last_rows(rows, 2);
            return last[0] == c.shown && last[1] == "Command?";
        })) << joined(t.screen());
    }
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_exit(), 0);
}

// Starts the stand-in program and takes it past its first key to its command prompt.
bool at_command_prompt(TmuxSession& t) {
    if (!t.started()) return false;
    t.go();
    if (!t.wait_text("STAND-IN")) return false;
    t.type("k");
    return t.wait_text("Command?");
}

TEST(TerminalDialogs, an_error_dialog_is_answered_by_keys_and_the_screen_comes_back) {
    TmuxSession t(shell_quote(standin));
    ASSERT_TRUE(at_command_prompt(t));
    t.type("error");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_text("[ Yes (Y) ]")) << joined(t.screen());
    // Escape does not answer a Yes/No box.
    t.keys({"Escape"});
    EXPECT_FALSE(t.wait_text("after the error", 300));
    EXPECT_TRUE(t.wait_text("[ Yes (Y) ]", 0));
    t.type("y");
    ASSERT_TRUE(t.wait_text("after the error")) << joined(t.screen());
    EXPECT_FALSE(t.wait_text("[ Yes (Y) ]", 0)) << "the box is gone";
    EXPECT_TRUE(t.wait_text("STAND-IN", 0)) << "the screen under it is back";

    // No ends the program, and the terminal is given back.
    t.type("error");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_text("[ Yes (Y) ]")) << joined(t.screen());
    t.type("n");
    ASSERT_TRUE(t.wait_exit().has_value());
    EXPECT_EQ(t.settings_after(), t.settings_before());
    EXPECT_TRUE(t.cursor().visible);
}

TEST(TerminalDialogs,
     a_critical_error_box_ends_the_program_on_its_key_and_gives_the_terminal_back) {
    for (const char* answer : {"Enter", "Escape"}) {
        SCOPED_TRACE(answer);
        TmuxSession t(shell_quote(standin));
        ASSERT_TRUE(at_command_prompt(t));
        t.type("critical");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_text("[ OK ]")) << joined(t.screen());
        t.keys({answer});
        const std::optional<int> code = t.wait_exit();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(t.settings_after(), t.settings_before());
        EXPECT_FALSE(t.wait_text("[ OK ]", 200));
        EXPECT_TRUE(t.cursor().visible);
    }
}

} // namespace
