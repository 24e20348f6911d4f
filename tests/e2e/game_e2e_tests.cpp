// SPDX-License-Identifier: GPL-3.0-or-later
// The real program played as a player would: started from another folder on a private Xvfb
// server, its sound recorded by OpenAL Soft's wave-file backend, its picture read back and
// decoded to text, answers typed with XTest keys, and the window closed with the window
// manager's close request. Also the start without an audio device.
#include <gtest/gtest.h>

#include "frontends/window/window_front_end.h"
#include "game/routines.h"
#include "tests/e2e/wave_analysis.h"
#include "tests/xvfb_fixture.h"
#include "tools/drive/game_driver.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int patience_ms = 20000; // generous: the machine may be busy building
// A few host cycles of 16 ms, with a wide margin for a loaded machine.
constexpr int close_limit_ms = 5000;
constexpr int frame_bytes = 4; // 16-bit stereo
constexpr int rate = 44100;

const std::string key_wait = "Press any key when you're ready to go";
const std::string oxen_question = "How much do you want to pay for a team of oxen? ";
const std::string hunt_question = "Would you like to (1) hunt or (2) continue on? ";

struct Tone {
    double frequency, ticks;
};
const std::vector<Tone> fanfare = {{220, 3},   {293.26, 3}, {348.48, 3},
                                   {414.7, 5}, {348.48, 2}, {414.7, 10}};

std::string padded(const std::string& s) {
    return s + std::string(80 - s.size(), ' ');
}
std::string at_column(int column, const std::string& s) {
    return padded(std::string(column - 1, ' ') + s);
}

// Texts placed at their columns on one row.
std::string in_columns(const std::vector<std::pair<int, std::string>>& items) {
    std::string row;
    for (const auto& [column, text] : items)
        row = row + std::string(column - 1 - row.size(), ' ') + text;
    return row;
}

// The screen after these lines were printed from the top, one row per line: printing scrolls
// rows 1 to 24, and row 25 stays blank.
std::string screen_of(const std::vector<std::string>& lines) {
    std::string out;
    const size_t from = lines.size() > 24 ? lines.size() - 24 : 0;
    for (size_t i = from; i < from + 24; ++i)
        out += padded(i < lines.size() ? lines[i] : "") + "\n";
    return out + padded("") + "\n";
}

// The screen at the oxen question: the introduction, printed from the top.
const std::vector<std::string> introduction = {
    std::string(22, ' ') + "Road of the Risen... 1837",
    "",
    "No one knew just how this plague had come to existence. No one knew for sure.",
    "Was it created by God himself for the sins of the others? Or was it brought in",
    "by an unknown source. No one knows for sure but living within the cities is not",
    "safe anymore and now you must escape to where the dead don't roam. You have $420",
    "that was once being saved in order in buying a home for you and the family, but",
    "that will have to wait. Now you must gather whatever supplies you'll need to",
    "make the trip from Winnipeg to the Yukon. You remember hearing from someone that",
    "these things don't like the cold, something about causing them to freeze.",
    "Now you can either blow all your money and hope for the best or either spend",
    "some now and then save the rest for later, the choice is up to you. Now go forth",
    "and purchase what you'll need and remember to buy smart and never look back.",
    "For those who were once your friends are no longer who they seem to be...",
    "",
    "Now remember you only have $420 and a belt of ammo costs a dollar $1 = 50 shots.",
    "So make sure you think before you spend...",
    "",
    "",
    oxen_question,
};

// Everything printed since the introduction, up to the first status report's question.
const std::vector<std::string> outfit_to_first_report = {
    oxen_question + "99",
    "No one in town has a team that cheap.",
    "",
    oxen_question + "150",
    "How much do you want to spend on food? 80",
    "How much do you want to spend on ammunition? 50",
    "How much do you want to spend on clothes? 30",
    "How much for medicine, bandages, repair parts, etc.? 20",
    "",
    "You now have $ 20 left.",
    "",
    "Please rank your shooting (typing) ability as follows :",
    " (1) Soldier (2) Sheriff (3) Deputy",
    " (4) Farmer (5) Choir Boy",
    "How do you rank yourself? 3",
    "",
    " Your trip is about to begin.",
    "",
    "",
    "Monday, March 29, 1847. You are on the high prairie.",
    "Total mileage to date is 0 ",
    "Here's what you now have (no. of bullets, $ worth of other items) :",
    "Cash          Food          Ammo          Clothes       Medicine, parts, etc.",
    in_columns({{1, " 20 "}, {15, " 80 "}, {29, " 2500 "}, {43, " 30 "}, {57, " 20 "}}),
    "",
    hunt_question,
};

off_t file_size(const std::string& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<off_t>(size);
}

// The program started from a folder of its own under /tmp by a relative path, with the audio
// recorded into a wave file there; its window found, settled and placed on screen.
class GameRecorded : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server.ready());
        char pattern[] = "/tmp/risen-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        wave = folder + "/out.wav";
        const std::string conf = folder + "/alsoft.conf";
        std::ofstream(conf) << "[general]\ndrivers=wave\nsample-type=int16\ndither=false\n"
                               "channels=stereo\nfrequency=44100\n[wave]\nfile="
                            << wave << "\n";

        GameLaunch launch;
        launch.working_directory = folder;
        launch.environment = {{"ALSOFT_DRIVERS", std::nullopt}, {"ALSOFT_CONF", conf}};
        launch.capture_stderr = true;
        const fs::path program = fs::canonical(RISEN_GAME_PROGRAM);
        program_folder = program.parent_path().string();
        game = std::make_unique<GameProcess>(fs::relative(program, folder).string(),
                                             server.display(), launch);
        window = std::make_unique<GameWindow>(server.display());
        ASSERT_TRUE(window->find(patience_ms)) << "no window titled Untitled\n"
                                               << game->stderr_text();
        // The frame size is asked for once the first frame is drawn.
        ASSERT_TRUE(e2e_wait_until(patience_ms, [&] {
            return window->client_size() == std::pair{640, 400};
        })) << "the window never took the frame's size";
        window->place();
    }

    void TearDown() override {
        game.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Asks the window to close; the process must end with code 0 within close_limit_ms.
    void close_and_expect_code_0() {
        end_and_expect_code_0([this] { window->send_close_request(); }, "the close request");
    }

    // Asks the process to end by what ask does; it must end with code 0 within close_limit_ms.
    void end_and_expect_code_0(const std::function<void()>& ask, const char* what) {
        const auto asked = std::chrono::steady_clock::now();
        ask();
        const std::optional<int> code = game->wait_exit(patience_ms);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - asked)
                              .count();
        ASSERT_TRUE(code.has_value()) << "still running after " << what;
        EXPECT_EQ(*code, 0) << game->stderr_text();
        EXPECT_LT(took, close_limit_ms);
        std::printf("the process ended %lld ms after %s\n", static_cast<long long>(took), what);
    }

    // Types keys once the question stands on the last row written, as the line being typed.
    ::testing::AssertionResult answer(const std::string& question, const std::string& keys) {
        const auto asked = [&](const DecodedScreen& d) {
            int last = d.rows;
            while (last > 1 && d.row_text(last) == padded(""))
                --last;
            return d.row_text(last) == padded(question);
        };
        DecodedScreen s;
        if (!window->wait_screen(asked, patience_ms, &s))
            return ::testing::AssertionFailure() << "waiting for: " << question << "\n" << s.text();
        window->type(keys);
        return ::testing::AssertionSuccess();
    }

    // The title's key, then the introduction up to the oxen question; its screen in s.
    ::testing::AssertionResult start_the_trip(DecodedScreen& s) {
        if (!window->wait_text(key_wait, patience_ms, &s))
            return ::testing::AssertionFailure() << "no title:\n" << s.text();
        window->tap(XK_space);
        if (!window->wait_text(oxen_question, patience_ms, &s))
            return ::testing::AssertionFailure() << "no oxen question:\n" << s.text();
        return ::testing::AssertionSuccess();
    }

    // From the oxen question: 99 (refused: too cheap), then 15x (the x taken back) and 0, and the
    // rest of the outfit, up to the question after the first status report; its screen in s.
    ::testing::AssertionResult outfit_the_wagon(DecodedScreen& s) {
        window->type("99\n");
        if (!window->wait_text("No one in town has a team that cheap.", patience_ms, &s))
            return ::testing::AssertionFailure() << "99 was not refused:\n" << s.text();
        for (const auto& [question, keys] : std::vector<std::pair<std::string, std::string>>{
                 {oxen_question, "15x"},
                 {oxen_question + "15", "0\n"},
                 {"How much do you want to spend on food? ", "80\n"},
                 {"How much do you want to spend on ammunition? ", "50\n"},
                 {"How much do you want to spend on clothes? ", "30\n"},
                 {"How much for medicine, bandages, repair parts, etc.? ", "20\n"},
                 {"How do you rank yourself? ", "3\n"},
             }) {
            const ::testing::AssertionResult typed = answer(question, keys);
            if (!typed) return typed;
        }
        if (!window->wait_text(hunt_question, patience_ms, &s))
            return ::testing::AssertionFailure() << "no first report:\n" << s.text();
        return ::testing::AssertionSuccess();
    }

    // The recording's left channel; both channels must be equal and the file closed in order.
    std::vector<int16_t> recorded_channel() {
        Recording rec;
        EXPECT_TRUE(read_wave(wave, rec)) << wave;
        EXPECT_TRUE(rec.complete) << "the audio device was not closed before the exit";
        EXPECT_EQ(rec.channels, 2);
        EXPECT_EQ(rec.rate, rate);
        std::vector<int16_t> left;
        for (size_t i = 0; i + 1 < rec.samples.size(); i += 2) {
            EXPECT_EQ(rec.samples[i], rec.samples[i + 1]) << "frame " << i / 2;
            if (rec.samples[i] != rec.samples[i + 1]) break;
            left.push_back(rec.samples[i]);
        }
        return left;
    }

    XvfbServer server;
    std::string folder, wave, program_folder;
    std::unique_ptr<GameProcess> game;
    std::unique_ptr<GameWindow> window;
};

TEST_F(GameRecorded, started_elsewhere_it_runs_in_its_folder_shows_the_title_and_closes_silent) {
    EXPECT_EQ(game->working_directory(), program_folder);
    EXPECT_EQ(window->client_size(), (std::pair{640, 400}));
    DecodedScreen s;
    ASSERT_TRUE(window->wait_text(key_wait, patience_ms, &s)) << s.text();
    EXPECT_TRUE(s.all_matched()) << s.text();
    EXPECT_EQ(s.row_text(10), at_column(31, "Road of the Risen 1837"));
    EXPECT_EQ(s.at(10, 31).code, 'R');
    EXPECT_EQ(s.at(10, 52).code, '7');

    // Closed while the title waits for its key: nothing was ever sounded.
    close_and_expect_code_0();
    const std::vector<int16_t> left = recorded_channel();
    EXPECT_GT(left.size(), 0u) << "the device recorded nothing while open";
    size_t loud = 0;
    for (const int16_t x : left)
        loud += x != 0;
    EXPECT_EQ(loud, 0u);
}

TEST_F(GameRecorded, the_title_s_key_starts_the_introduction_up_to_the_oxen_question) {
    DecodedScreen s;
    ASSERT_TRUE(start_the_trip(s));
    EXPECT_EQ(s.text(), screen_of(introduction));
    EXPECT_TRUE(s.all_matched());
    // Closed while the game waits in line input.
    close_and_expect_code_0();
}

// The outfit with a refused answer (99 is too cheap) and a refused key (the x of "15x" is taken
// back at once, so the line reads 150) on the way, to the first status report.
TEST_F(GameRecorded, a_refused_answer_and_a_refused_key_then_the_outfit_lead_to_the_first_report) {
    DecodedScreen s;
    ASSERT_TRUE(start_the_trip(s));
    ASSERT_TRUE(outfit_the_wagon(s));
    EXPECT_EQ(s.text(), screen_of(outfit_to_first_report));
    EXPECT_TRUE(s.all_matched());
    close_and_expect_code_0();
}

// The window is closed while the game waits for the answer after the first report, and the
// recording holds the fanfare that opened the trip, sample for sample.
TEST_F(GameRecorded, the_fanfare_that_opens_the_trip_is_recorded_before_the_first_report) {
    DecodedScreen s;
    ASSERT_TRUE(start_the_trip(s));
    ASSERT_TRUE(outfit_the_wagon(s));

    // The game goes on while the last tone still plays out: let the recording run a second and
    // a half past this point so that the whole fanfare and some silence are in the file.
    const off_t at_report = file_size(wave);
    ASSERT_TRUE(e2e_wait_until(patience_ms, [&] {
        return file_size(wave) >= at_report + 3 * rate / 2 * frame_bytes;
    })) << "the recording stopped growing";

    // Closed while the game waits in line input.
    close_and_expect_code_0();

    const std::vector<int16_t> left = recorded_channel();
    std::vector<int16_t> expected;
    std::vector<size_t> starts;
    for (const Tone& t : fanfare) {
        starts.push_back(expected.size());
        const std::vector<int16_t> tone = queued_tone(t.frequency, t.ticks);
        expected.insert(expected.end(), tone.begin(), tone.end());
    }

    // The fanfare begins where the recording first leaves silence (its first tone starts on a
    // zero) and is the only sound in it.
    size_t first = 0;
    while (first < left.size() && left[first] == 0)
        ++first;
    ASSERT_LT(first, left.size()) << "nothing was heard";
    const size_t origin = first - 1;
    size_t last_sound = left.size() - 1;
    while (left[last_sound] == 0)
        --last_sound;

    const std::vector<ToneSegment> found = tone_segments(left);
    ASSERT_EQ(found.size(), fanfare.size());
    for (size_t k = 0; k < fanfare.size(); ++k) {
        const double end =
            k + 1 < found.size() ? found[k + 1].start : static_cast<double>(last_sound + 1);
        std::printf("tone %zu: %.3f Hz (wanted %.2f), %.0f frames\n", k + 1, found[k].frequency(),
                    fanfare[k].frequency, end - found[k].start);
        EXPECT_NEAR(found[k].frequency(), fanfare[k].frequency, 1.0) << "tone " << k + 1;
        EXPECT_NEAR(end - found[k].start, fanfare[k].ticks / 18.2 * rate, 4096) << "tone " << k + 1;
        EXPECT_NEAR(found[k].start - static_cast<double>(origin), static_cast<double>(starts[k]),
                    1.0)
            << "tone " << k + 1 << " starts where the one before it ends";
    }
    EXPECT_GE(left.size() - last_sound - 1, static_cast<size_t>(rate / 10))
        << "the recording ends inside the fanfare";

    // Sample for sample what the tones queue, but for the mixer's rounding (one step).
    ASSERT_GE(left.size(), origin + expected.size());
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(expected[i] - left[origin + i]));
    EXPECT_LE(worst, 1);
}

// Termination, a hang-up and Ctrl+C in the terminal that started the game end it like the
// close box: the orderly shutdown closes the audio device, and the wave file is complete.
class GameSignalled : public GameRecorded, public ::testing::WithParamInterface<int> {};

TEST_P(GameSignalled, a_signal_ends_the_game_through_its_orderly_shutdown) {
    const int signal = GetParam();
    ASSERT_TRUE(window->wait_text(key_wait, patience_ms));
    const std::string what = std::string("signal ") + sigabbrev_np(signal);
    end_and_expect_code_0([&] { kill(game->pid(), signal); }, what.c_str());
    if (HasFatalFailure()) return;
    Recording rec;
    ASSERT_TRUE(read_wave(wave, rec)) << wave;
    EXPECT_TRUE(rec.complete) << "the audio device was not closed before the exit";
    EXPECT_GT(rec.samples.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, GameSignalled, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(GameWithoutAudio, exits_111_with_its_advice_and_never_shows_a_window) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    WindowWatch watch(server.display());
    ASSERT_TRUE(watch.ready());

    GameLaunch launch;
    launch.environment = {{"ALSOFT_DRIVERS", "nonexistent"}, {"ALSOFT_CONF", std::nullopt}};
    launch.capture_stderr = true;
    GameProcess game(RISEN_GAME_PROGRAM, server.display(), launch);
    const std::optional<int> code = game.wait_exit(patience_ms);
    ASSERT_TRUE(code.has_value()) << "still running without an audio device";
    EXPECT_EQ(*code, 111);
    const std::string line = "road-of-the-risen: the audio device could not be opened. To play "
                             "without sound: road-of-the-risen --no-sound (or ALSOFT_DRIVERS=null "
                             "road-of-the-risen)\n";
    EXPECT_NE(game.stderr_text().find(line), std::string::npos) << game.stderr_text();
    EXPECT_EQ(watch.created(), 0);
    EXPECT_EQ(watch.mapped(), 0);

    // The watch does see windows: a window of the test's own shows up in it.
    GameWindow probe(server.display());
    probe.focus_elsewhere();
    EXPECT_EQ(watch.created(), 1);
    EXPECT_EQ(watch.mapped(), 1);
}

// As the desktop entry starts it: without a sound device the game says so in a box first,
// then plays silently in its window; the line for standard error is kept for the end.
TEST(GameWithoutAudio, sound_optional_says_so_in_a_box_then_plays_silently) {
    XvfbServer server;
    ASSERT_TRUE(server.ready());
    GameLaunch launch;
    launch.environment = {{"ALSOFT_DRIVERS", "nonexistent"}, {"ALSOFT_CONF", std::nullopt}};
    launch.arguments = {"--window", "--sound-optional"};
    launch.capture_stderr = true;
    GameProcess game(RISEN_GAME_PROGRAM, server.display(), launch);

    GameWindow box(server.display());
    ASSERT_TRUE(box.find(patience_ms, no_sound_caption)) << "no box said there is no sound";
    box.place();
    // The game waits for the box: no window of its own yet.
    GameWindow early(server.display());
    EXPECT_FALSE(early.find(0));
    box.tap(XK_Return);

    GameWindow window(server.display());
    ASSERT_TRUE(window.find(patience_ms)) << "no game window after the box";
    window.place();
    ASSERT_TRUE(window.wait_text(key_wait, patience_ms));
    window.send_close_request();
    const std::optional<int> code = game.wait_exit(patience_ms);
    ASSERT_TRUE(code.has_value()) << "still running after the close request";
    EXPECT_EQ(*code, 0);
    EXPECT_NE(game.stderr_text().find("no audio device could be opened; the game played without "
                                      "sound"),
              std::string::npos)
        << game.stderr_text();
}

} // namespace
