// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner in process, around the stand-in program: key delivery, the transcript,
// the wall clock, dialogs and the ways a run ends.
#include "frontends/headless/runner.h"
#include "sound/sound.h"
#include "tests/capture_file.h"
#include "tests/headless/standin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The exit code of headless_run and everything it wrote. Each section starts with a "=== " header
// line followed by screen rows, so tests can pick sections apart or compare the whole text.
struct Transcript {
    int code = -1;
    std::string text;

    // The sections of the transcript, each from its "=== " line up to the next.
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            // The match index is the newline before "=== ". Adding 1 leaves that newline with the
            // section it ends, so each piece starts at its header: "=== a\nx\n=== b\n" gives "===
            // a\nx\n" and "=== b\n". With no match, the rest of the text is one section.
            size_t next = text.find("\n=== ", pos);
            next = next == std::string::npos ? text.size() : next + 1;
            out.push_back(text.substr(pos, next - pos));
            pos = next;
        }
        return out;
    }
    std::vector<std::string> headers() const {
        std::vector<std::string> out;
        for (const std::string& s : sections())
            out.push_back(s.substr(0, s.find('\n')));
        return out;
    }
    // The screen rows of the last "=== final" section.
    std::vector<std::string> final_rows() const {
        for (const std::string& s : sections()) {
            // rfind with start 0 can only match at position 0, so this is a prefix test on the
            // header.
            if (s.rfind("=== final", 0) != 0) continue;
            std::vector<std::string> rows;
            std::stringstream in(s);
            std::string line;
            // Drops the header line, so only the screen rows are returned.
            std::getline(in, line);
            while (std::getline(in, line))
                rows.push_back(line);
            return rows;
        }
        // With no final section, final_shows finds nothing and returns false.
        return {};
    }
    bool final_shows(const std::string& row) const {
        for (const std::string& r : final_rows()) {
            if (r == row) return true;
        }
        return false;
    }
};

Transcript run(const std::string& script_text, HeadlessOptions options = {}) {
    Script script;
    std::string error;
    EXPECT_TRUE(script_parse(script_text, script, error)) << error;
    CaptureFile out;
    Transcript result;
    result.code = headless_run(script, options, standin_program, out.stream(), true);
    result.text = out.text();
    return result;
}

// n empty screen rows. Every screen in a transcript has 25 rows: the title has 1 text row plus 24,
// and screen 2 has 3 plus 22.
std::string blank_rows(int n) {
    return std::string(static_cast<size_t>(n), '\n');
}

// The empty first line is the Enter that leaves the title, so screen 1 is the title and screen 2
// comes before "hello". Column 10 follows "Command? ", which is 9 characters long. The final
// screen has 5 text rows plus 20 blank ones.
TEST(HeadlessRun, the_transcript_shows_each_line_before_its_first_key_and_the_end) {
    const Transcript r = run("\nhello\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "=== screen 1 row 2 col 1\n"
                      "STAND-IN\n" +
                          blank_rows(24) +
                          "=== screen 2 row 3 col 10\n"
                          "STAND-IN\n"
                          "polls 0\n"
                          "Command?\n" +
                          blank_rows(22) +
                          "=== final row 5 col 10\n"
                          "STAND-IN\n"
                          "polls 0\n"
                          "Command? hello\n"
                          "echo hello\n"
                          "Command?\n" +
                          blank_rows(20) + "=== exit 0\n");
}

TEST(HeadlessRun, the_first_key_comes_after_the_title_polls) {
    for (int polls : {0, 1, 7, 1000}) {
        HeadlessOptions options;
        options.title_polls = polls;
        const Transcript r = run("\n", options);
        EXPECT_TRUE(r.final_shows("polls " + std::to_string(polls))) << r.text;
    }
}

TEST(HeadlessRun, keys_reach_the_program_through_the_key_queue) {
    struct Case {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"a", "key 97"},   {"A", "key 65"},    {"\\[Up]", "key 0 72"}, {"\\[F12]", "key 0 134"},
        {"\\e", "key 27"}, {"\\x00", "key 0"}, {"é", "key 130"},       {"\\b", "key 8"},
    };
    for (const Case& c : cases) {
        const Transcript r = run(std::string("\nkey\n@keys ") + c.keys + "\n");
        EXPECT_TRUE(r.final_shows(c.shown)) << c.keys << "\n" << r.text;
    }
}

TEST(HeadlessRun, a_drain_loop_swallows_no_script_key) {
    // The drain loop must find the queue empty at once, and "hello" must still reach the next
    // question.
    const Transcript r = run("\ndrain\nhello\n");
    EXPECT_TRUE(r.final_shows("drained 0")) << r.text;
    EXPECT_TRUE(r.final_shows("echo hello")) << r.text;
}

TEST(HeadlessRun, line_editing_keys_are_typed_as_keys) {
    // Two backspaces remove "lo" from "helo", leaving "he", and "llo" then completes "hello".
    const Transcript r = run("\nhelo\\b\\bllo\n");
    EXPECT_TRUE(r.final_shows("echo hello")) << r.text;
}

TEST(HeadlessRun, the_wall_clock_starts_at_clock_and_moves_only_on_tick) {
    HeadlessOptions options;
    // 86390 seconds, shown as 23:59:50. @tick 20 reaches 86410, which wraps to 00:00:10. @tick 0
    // changes nothing. @tick 86399 gives 86409 mod 86400 = 9, which is 00:00:09.
    options.clock_seconds = 23 * 3600 + 59 * 60 + 50;
    const Transcript r = run("\ntime\ntime\n@tick 20\ntime\n@tick 0\n@tick 86399\ntime\n", options);
    const std::vector<std::string> rows = r.final_rows();
    std::vector<std::string> times;
    for (const std::string& row : rows) {
        if (row.rfind("time ", 0) == 0) times.push_back(row);
    }
    EXPECT_EQ(times, (std::vector<std::string>{"time 23:59:50", "time 23:59:50", "time 00:00:10",
                                               "time 00:00:09"}));
}

TEST(HeadlessRun, at_word_types_what_the_cursor_row_asks_for) {
    const Transcript r = run("\nshoot\n@word\n");
    EXPECT_TRUE(r.final_shows("typed BANG")) << r.text;
    // The screen of the @word line shows the question it answered.
    const std::vector<std::string> sections = r.sections();
    // Section 0 is the title, section 1 comes before "shoot" and section 2 before "@word". The
    // ASSERT keeps the index in range.
    ASSERT_GE(sections.size(), 3u);
    EXPECT_NE(sections[2].find("\nType BANG?\n"), std::string::npos) << sections[2];
}

TEST(HeadlessRun, at_close_ends_the_run_at_once) {
    const Transcript r = run("\nhello\n@close\nnever\n");
    EXPECT_EQ(r.code, 0);
    // Only the screens up to the @close line appear. The "never" line is neither typed nor shown.
    EXPECT_EQ(r.headers(),
              (std::vector<std::string>{"=== screen 1 row 2 col 1", "=== screen 2 row 3 col 10",
                                        "=== final row 5 col 10", "=== exit 0"}));
    EXPECT_EQ(r.text.find("never"), std::string::npos);
}

TEST(HeadlessRun, a_close_or_an_empty_script_before_the_first_key_ends_at_the_title) {
    // An @tick before the close produces no screen of its own, so each of these scripts ends on
    // the title, row 2 column 1.
    for (const char* script : {"", "@close\n", "@tick 5\n@close\nx\n"}) {
        const Transcript r = run(script);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.text, "=== final row 2 col 1\nSTAND-IN\n" + blank_rows(24) + "=== exit 0\n")
            << script;
    }
}

TEST(HeadlessRun, a_script_that_runs_out_ends_at_the_second_empty_read_in_a_row) {
    // Not at the first key's N + 1-th read: with no key left there is no first key to wait for.
    struct Case {
        const char* script;
        int title_polls;
        int polls_at_the_end;
    } cases[] = {
        {"", 0, 2}, {"", 5, 2}, {"@tick 3\n@keys\n", 5, 2}, {"@close\n", 5, 6}, {"@close\n", 0, 1},
    };
    for (const Case& c : cases) {
        HeadlessOptions options;
        options.title_polls = c.title_polls;
        const Transcript r = run(c.script, options);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(standin_title_polls, c.polls_at_the_end)
            << '"' << c.script << "\" with " << c.title_polls << " title polls";
    }
}

TEST(HeadlessRun, the_end_prompt_takes_the_next_key_and_ends_the_program) {
    const Transcript r = run("\nend\n@keys x\nnever\n");
    EXPECT_EQ(r.code, 0);
    const std::vector<std::string> rows = r.final_rows();
    // The prompt sits on the last of the 25 rows. The "x" that answers it still gets a screen of
    // its own.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[24], "Press any key to continue");
    EXPECT_EQ(r.headers().size(), 5u) << r.text; // title, end, x, final, exit
    EXPECT_EQ(r.text.find("never"), std::string::npos);
}

TEST(HeadlessRun, a_program_that_returns_ends_the_run) {
    const Transcript r = run("\nreturn\nnever\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.headers().back(), "=== exit 0");
    EXPECT_EQ(r.text.find("never"), std::string::npos);
}

TEST(HeadlessRun, an_error_dialog_is_shown_and_answered_by_the_dialog_option) {
    const std::string dialog = "=== dialog Unhandled Error #5\n"
                               "Line:60\n"
                               "Illegal function call\n"
                               "Continue?\n";
    // Without dialog_yes the box is answered no: the final screen follows the dialog, the code
    // after the error never runs, and the exit code is still 0.
    const Transcript no = run("\nerror\nnever\n");
    EXPECT_NE(no.text.find(dialog + "=== final"), std::string::npos) << no.text;
    EXPECT_FALSE(no.final_shows("after the error"));
    EXPECT_EQ(no.code, 0);

    HeadlessOptions options;
    options.dialog_yes = true;
    const Transcript yes = run("\nerror\nagain\n", options);
    // A yes continues the program, so a normal screen follows the dialog and later lines are still
    // typed.
    EXPECT_NE(yes.text.find(dialog + "=== screen 3"), std::string::npos) << yes.text;
    EXPECT_TRUE(yes.final_shows("after the error"));
    EXPECT_TRUE(yes.final_shows("echo again"));
}

// A Break typed at the box answers it as Ctrl+Break does in every box: the answer that ends
// the game, whatever the dialog option says.
TEST(HeadlessRun, a_break_typed_at_an_error_dialog_ends_the_game) {
    HeadlessOptions options;
    options.dialog_yes = true;
    // dialog_yes is set so that only the Break can explain why the game ends.
    const Transcript r = run("\nerror\n@keys \\[Break]\nagain\n", options);
    EXPECT_NE(r.text.find("Continue?\n=== final"), std::string::npos) << r.text;
    EXPECT_FALSE(r.final_shows("after the error"));
    EXPECT_EQ(r.code, 0);
}

TEST(HeadlessRun, a_critical_error_shows_its_box_and_ends_with_code_0) {
    const Transcript r = run("\ncritical\nnever\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.text.find("=== dialog Critical Error\nOut of stack space\n=== final"),
              std::string::npos)
        << r.text;
    EXPECT_EQ(r.headers().back(), "=== exit 0");
}

TEST(HeadlessRun, tones_are_fed_and_released_as_the_program_waits) {
    const Transcript r = run("\ntones\n");
    EXPECT_TRUE(r.final_shows("played"));
    // 40 tones of 20 ticks are some 470 blocks; what is still queued at the end is at most the
    // last tone's few.
    SoundStream* stream = snd_stream(snd_system().tone_stream);
    ASSERT_NE(stream, nullptr);
    // Write index minus read index is what is still queued. A negative value would mean the reads
    // ran past the writes.
    const int queued = stream->queue_write - stream->queue_read;
    EXPECT_GE(queued, 0);
    EXPECT_LE(queued, 16);
}

// The host cycle runs on the program's virtual time: every 16 ms of it, a compose turn every
// second cycle, however the threads are scheduled.
TEST(HeadlessRun, the_host_cycle_runs_every_16_ms_of_the_programs_time) {
    // Repeated so that a result depending on thread scheduling would show up. statement_delay(1.6)
    // covers 1.6 s / 16 ms = 100 cycles, and a compose every second cycle makes 50.
    for (int i = 0; i < 3; ++i) {
        const Transcript r = run("\nwait\n");
        EXPECT_TRUE(r.final_shows("composed 50")) << r.text;
    }
}

TEST(HeadlessRun, runs_are_deterministic) {
    HeadlessOptions options;
    options.title_polls = 3;
    // Touches keys, drains, a word, the clock, tones, a wait and the end prompt, so each of them
    // must come out the same in every run.
    const std::string script = "\nkey\n@keys \\[Left]\ndrain\nshoot\n@word\ntime\n@tick 61\n"
                               "time\ntones\nwait\nend\n\n";
    const Transcript first = run(script, options);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run(script, options).text, first.text);
}

} // namespace
