// SPDX-License-Identifier: GPL-3.0-or-later
// The program in a real terminal emulator (tmux at 80x25): the same screens as the headless
// runner for the same keys, resizing, every way to end it giving the terminal back, and dialogs.
#include "tests/terminal/tmux_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <optional>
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

// The headless runner's screen as a terminal of the given rows shows it: 25 rows whole; 24 rows
// without the last, or without the first while the last holds the cursor or text.
TranscriptScreen as_shown(const TranscriptScreen& s, int rows) {
    TranscriptScreen shown = s;
    shown.rows = padded(s.rows);
    if (rows >= 25) return shown;
    const bool last_matters = s.row == 25 || !shown.rows[24].empty();
    const int top = last_matters ? 25 - rows : 0;
    shown.rows =
        std::vector<std::string>(shown.rows.begin() + top, shown.rows.begin() + top + rows);
    shown.row -= top;
    return shown;
}

// Title to the first status report and on to the game's end, no shooting (its score depends on
// the clock), in a terminal of 25 rows and in one of 24 (xterm's default, tmux's pane on an
// 80x25 console), where the closing question is on the last row.
TEST(TerminalGame, a_scripted_game_shows_the_headless_runners_screens_and_its_end_exits_0) {
    const std::string script = std::string(GOLDEN_DIR) + "/starvation.script";
    std::vector<std::string> lines = read_lines(script);
    ASSERT_EQ(lines.front(), "@keys x");
    const std::vector<TranscriptScreen> expected = headless_screens(script, "--title-polls 0");
    ASSERT_EQ(expected.size(), lines.size());

    for (int rows : {25, 24}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        TmuxSession t(shell_quote(game) + " --terminal", "screen-256color", rows);
        ASSERT_TRUE(t.started());
        type_ahead_and_go(t, "x");
        // Screen 1 is the title as the typed-ahead key is taken: gone at once here.
        bool last_row_shown = false;
        for (size_t i = 1; i < lines.size(); ++i) {
            SCOPED_TRACE("screen " + std::to_string(i + 1) + ", before typing " + lines[i]);
            const TranscriptScreen want = as_shown(expected[i], rows);
            last_row_shown |=
                rows < 25 && (expected[i].row == 25 || !padded(expected[i].rows)[24].empty());
            const auto fitted = [&](std::vector<std::string> r) {
                r.resize(static_cast<size_t>(rows));
                return r;
            };
            ASSERT_TRUE(t.wait_screen([&](const auto& r) { return fitted(r) == want.rows; }))
                << "expected:\n"
                << joined(want.rows) << "shown:\n"
                << joined(fitted(t.screen()));
            // The questions show the cursor where the transcript has it (the end prompt hides
            // it).
            const TmuxSession::Cursor c = t.cursor();
            if (lines[i] != "@keys x") {
                EXPECT_TRUE(c.visible);
                EXPECT_EQ(c.y + 1, want.row);
                EXPECT_EQ(c.x + 1, want.col);
            }
            type_line(t, lines[i]);
        }
        if (rows < 25) {
            EXPECT_TRUE(last_row_shown) << "the game never needed its last row";
        }
        EXPECT_EQ(t.wait_exit(), 0) << t.program_stderr();
        EXPECT_EQ(t.settings_after(), t.settings_before());
        EXPECT_FALSE(t.alternate_screen()) << "the main screen was not given back";
    }
}

TEST(TerminalGame, smaller_than_80x24_asks_for_more_and_growing_back_shows_the_screen) {
    TmuxSession t(shell_quote(game) + " --terminal");
    ASSERT_TRUE(t.started());
    t.go();
    ASSERT_TRUE(t.wait_text("Press any key when you're ready to go"));
    const std::vector<std::string> title = t.screen();
    for (const char* size : {"-x 79 -y 25", "-x 80 -y 23", "-x 40 -y 10"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(t.tmux(std::string("resize-window ") + size));
        // The request replaces the whole screen: once it shows, the title is gone.
        EXPECT_TRUE(t.wait_text("80 columns wide and 24 rows high")) << joined(t.screen());
        EXPECT_FALSE(t.wait_text("Road of the Risen", 0)) << joined(t.screen());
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
            EXPECT_FALSE(t.wait_text("How much do you want", 0)) << joined(t.screen());
            EXPECT_FALSE(t.alternate_screen());
            EXPECT_TRUE(t.cursor().visible);
        }
        // Said once the terminal was back (the test cannot see when; its place is at the end).
        if (how != "crash") {
            EXPECT_NE(t.program_stderr().find("without sound"), std::string::npos)
                << t.program_stderr();
        }
    }
}

// --no-sound plays without opening any audio device: no complaint about a missing one.
TEST(TerminalGame, no_sound_opens_no_audio_device) {
    TmuxSession t("env ALSOFT_DRIVERS=nonexistent " + shell_quote(game) + " --no-sound");
    ASSERT_TRUE(t.started());
    t.go();
    ASSERT_TRUE(t.wait_text("Press any key when you're ready to go"));
    t.keys({"C-c"});
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.program_stderr(), "");
}

// X options are meant for the window: given in a terminal with no display named, they still
// choose the window, which says why it cannot open, rather than the terminal.
TEST(TerminalGame, x_options_choose_the_window_even_in_a_terminal) {
    TmuxSession t(shell_quote(game) + " -geometry 640x400");
    ASSERT_TRUE(t.started());
    t.go();
    EXPECT_EQ(t.wait_exit(), 1) << joined(t.screen());
    EXPECT_NE(t.program_stderr().find("no display is named"), std::string::npos)
        << t.program_stderr();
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
    // Escape does not answer a Yes/No box: had it answered (No, which ends the program), the
    // Y after it would come too late to change the answer.
    t.keys({"Escape"});
    t.type("y");
    ASSERT_TRUE(t.wait_text("after the error")) << joined(t.screen());
    EXPECT_FALSE(t.wait_text("[ Yes (Y) ]", 0)) << "the box is gone";
    EXPECT_TRUE(t.wait_text("STAND-IN", 0)) << "the screen under it is back";

    // No ends the program, and the terminal is given back; Escape before it, had it answered
    // Yes, would have let the program go on.
    t.type("error");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_text("[ Yes (Y) ]")) << joined(t.screen());
    t.keys({"Escape"});
    t.type("n");
    EXPECT_EQ(t.wait_exit(), 0) << t.program_stderr();
    EXPECT_EQ(t.settings_after(), t.settings_before());
    EXPECT_FALSE(t.alternate_screen()) << "the main screen was not given back";
    EXPECT_TRUE(t.cursor().visible);
}

// The other ways out of an open Yes/No box: Enter is its first button (Yes) and the program goes
// on; Ctrl+C ends the program at once, and so does the terminal going away, each giving the
// terminal back as far as there is one.
TEST(TerminalDialogs, enter_answers_yes_and_ctrl_c_or_a_closed_terminal_end_the_program) {
    for (const char* how : {"Enter", "C-c", "kill-session"}) {
        SCOPED_TRACE(how);
        TmuxSession t(shell_quote(standin));
        ASSERT_TRUE(at_command_prompt(t));
        t.type("error");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_text("[ Yes (Y) ]")) << joined(t.screen());
        if (std::string(how) == "Enter") {
            t.keys({"Enter"});
            EXPECT_TRUE(t.wait_text("after the error")) << joined(t.screen());
            t.keys({"C-c"});
            EXPECT_EQ(t.wait_exit(), 0);
            continue;
        }
        if (std::string(how) == "C-c") {
            t.keys({"C-c"});
            EXPECT_EQ(t.wait_exit(), 0) << t.program_stderr();
            EXPECT_EQ(t.settings_after(), t.settings_before());
            EXPECT_FALSE(t.alternate_screen()) << "the main screen was not given back";
            continue;
        }
        t.tmux("kill-session");
        EXPECT_TRUE(t.wait_exit().has_value()) << "still running with its terminal gone";
    }
}

// A cell's look as the terminal shows it: colours by number (-1 the terminal's default), bold and
// reverse video.
struct CellLook {
    int fg = -1, bg = -1;
    bool bold = false, reverse = false;
    bool operator==(const CellLook&) const = default;
};

// The look of the first cell of text on a row captured with its escape sequences (SGR only,
// as capture-pane -e writes them).
std::optional<CellLook> look_of(const std::string& row, const std::string& text) {
    CellLook look;
    std::string plain;
    for (size_t i = 0; i < row.size();) {
        if (row[i] != '\033' || i + 1 >= row.size() || row[i + 1] != '[') {
            plain += row[i++];
            if (plain.size() >= text.size() &&
                plain.compare(plain.size() - text.size(), text.size(), text) == 0)
                return look;
            continue;
        }
        const size_t end = row.find('m', i);
        if (end == std::string::npos) break;
        std::vector<int> codes;
        std::istringstream in(row.substr(i + 2, end - i - 2));
        std::string code;
        while (std::getline(in, code, ';'))
            codes.push_back(code.empty() ? 0 : std::stoi(code));
        if (codes.empty()) codes.push_back(0);
        for (size_t k = 0; k < codes.size(); ++k) {
            const int c = codes[k];
            if (c == 0)
                look = CellLook{};
            else if (c == 1)
                look.bold = true;
            else if (c == 22)
                look.bold = false;
            else if (c == 7)
                look.reverse = true;
            else if (c == 27)
                look.reverse = false;
            else if (c >= 30 && c <= 37)
                look.fg = c - 30;
            else if (c >= 90 && c <= 97)
                look.fg = c - 90 + 8;
            else if (c == 39)
                look.fg = -1;
            else if (c >= 40 && c <= 47)
                look.bg = c - 40;
            else if (c >= 100 && c <= 107)
                look.bg = c - 100 + 8;
            else if (c == 49)
                look.bg = -1;
            else if ((c == 38 || c == 48) && k + 2 < codes.size() && codes[k + 1] == 5) {
                (c == 38 ? look.fg : look.bg) = codes[k + 2];
                k += 2;
            }
        }
        i = end + 1;
    }
    return std::nullopt;
}

// The box is white on blue: on a terminal of 16 colours the bright white itself, on one of 8
// white made bold, on a monochrome one reverse video.
TEST(TerminalDialogs, the_box_has_its_colours_on_16_8_and_no_colours) {
    struct Case {
        const char* term;
        CellLook look;
        bool fg_checked; // on 8 colours tmux keeps the white of bold text as its default
    };
    for (const Case& c :
         {Case{"screen-256color", {15, 4, false, false}, true},
          Case{"screen", {7, 4, true, false}, false}, Case{"vt100", {-1, -1, false, true}, true}}) {
        SCOPED_TRACE(c.term);
        TmuxSession t(shell_quote(standin), c.term);
        ASSERT_TRUE(at_command_prompt(t));
        t.type("error");
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_text("[ Yes (Y) ]")) << joined(t.screen());
        std::optional<CellLook> look;
        for (const std::string& row : t.screen_with_attributes())
            if (!look) look = look_of(row, "[ Yes (Y) ]");
        ASSERT_TRUE(look.has_value());
        if (c.fg_checked) {
            EXPECT_EQ(look->fg, c.look.fg);
        }
        EXPECT_EQ(look->bg, c.look.bg);
        EXPECT_EQ(look->bold, c.look.bold);
        EXPECT_EQ(look->reverse, c.look.reverse);
        t.keys({"C-c"});
        EXPECT_EQ(t.wait_exit(), 0);
    }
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
        EXPECT_EQ(*code, 0) << t.program_stderr();
        EXPECT_EQ(t.settings_after(), t.settings_before());
        EXPECT_FALSE(t.wait_text("[ OK ]", 0));
        EXPECT_FALSE(t.alternate_screen()) << "the main screen was not given back";
        EXPECT_TRUE(t.cursor().visible);
    }
}

} // namespace
