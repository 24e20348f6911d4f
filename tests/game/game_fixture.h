// SPDX-License-Identifier: GPL-3.0-or-later
// The game's routines run on the test thread against the real runtime on a virtual platform:
// a fresh string store, screen, key queue, generator and data block, the tables loaded, a
// silent audio device, and a typist that feeds keys just when the program reads the queue.
#pragma once

#include "base/flags.h"
#include "game/game_lines.h"
#include "game/game_state.h"
#include "game/routines.h"
#include "input/keys.h"
#include "runtime/program.h"
#include "screen/text_screen.h"
#include "sound/audio_virtual.h"
#include "sound/sound.h"
#include "tests/flags_fixture.h"
#include "values/data_block.h"
#include "values/random.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class GameTest : public VirtualWorld {
  protected:
    GameTest() {
        vp.record_sleeps = false;
        // The game runs on the test's own thread: there is no other to yield to.
        vp.yield_on_sleep = false;
        audio.clock_driven = true;
        use_audio(audio);
        runtime->start(nullptr);
        protocol_start();
        game_state_init();
        kbd_set_read_hook(&GameTest::feed, this);
        // The host thread's part in the end of the program: it answers the end flag with the stop
        // flag.
        vp.on_sleep = [](int) {
            if (process_flags().end) process_flags().stop = 1;
        };
        read_words_and_dates(g);
        read_landmarks(g);
        read_event_thresholds(g);
    }

    // ---- the typist ----

    // Types the line's characters and Enter.
    void type(const std::string& line) {
        press(line);
        keys_.push_back({Key::code, 13, 0});
    }
    // Types the characters alone.
    void press(const std::string& keys) {
        for (unsigned char c : keys)
            keys_.push_back({Key::code, c, 0});
    }
    // Types the word the shooting test asks for, then Enter.
    void type_word() { keys_.push_back({Key::word, 0, 0}); }
    // The next n reads of the key queue find it empty.
    void empty_reads(int n) {
        if (n > 0) keys_.push_back({Key::empty, 0, n});
    }
    // Moves the wall clock on by seconds before the next key arrives.
    void tick(int seconds) { keys_.push_back({Key::tick, 0, seconds}); }
    // Sets the wall clock.
    void clock(int hour, int minute, int second) { vp.time_of_day = {hour, minute, second}; }
    bool keys_left() const { return !keys_.empty(); }

    // Runs a piece of the game; false (with a failure) when it asked for more keys than were
    // typed, which stops the program thread as a closing window would.
    bool run(const std::function<void()>& part) {
        try {
            part();
        } catch (const ThreadParked&) {
            ADD_FAILURE() << "the program stopped: it wanted more keys";
            return false;
        }
        EXPECT_FALSE(keys_left()) << "keys were left unread";
        return true;
    }

    // Runs a piece of the game that must jump into an ending; returns the ending.
    Ending run_to_ending(const std::function<void()>& part) {
        Ending to{};
        bool jumped = false;
        run([&] {
            try {
                part();
            } catch (const GameJump& j) {
                to = j.to;
                jumped = true;
            }
        });
        EXPECT_TRUE(jumped) << "no ending was reached";
        return to;
    }

    // Runs a piece of the game that must end the program (the end prompt answered by a key);
    // true when it did.
    bool run_to_program_end(const std::function<void()>& part) {
        try {
            part();
        } catch (const ThreadParked&) {
            EXPECT_EQ(process_flags().end, 1) << "the program stopped without ending";
            EXPECT_FALSE(keys_left()) << "keys were left unread";
            return process_flags().end == 1;
        } catch (const GameJump&) {
            ADD_FAILURE() << "a jump into an ending escaped";
            return false;
        }
        ADD_FAILURE() << "the program did not end";
        return false;
    }

    // ---- the random numbers ----

    // Puts the generator where its next n draws satisfy want (a search over every state).
    void next_draws(int n, const std::function<bool(const std::vector<float>&)>& want) {
        std::vector<float> draws(n);
        for (uint32_t start = 0; start < (1u << 24); ++start) {
            uint32_t s = start;
            for (int i = 0; i < n; ++i) {
                s = (s * 16598013u + 12820163u) & 0xFFFFFFu;
                draws[i] = static_cast<float>(s) / 16777216.0f;
            }
            if (want(draws)) {
                rnd_generator().state = start;
                return;
            }
        }
        FAIL() << "no state of the generator gives such draws";
    }

    // ---- the screen ----

    // Row r of the write page, trailing spaces removed.
    static std::string row(int r) {
        ScreenPage* p = txt_write_page();
        std::string s;
        for (int c = 1; c <= p->width; ++c)
            s += static_cast<char>(cell_load(p->cell(r, c)).code);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // Rows 1..25 down to the last one that is not blank.
    static std::vector<std::string> rows() {
        std::vector<std::string> out;
        for (int r = 1; r <= 25; ++r)
            out.push_back(row(r));
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }
    static bool shows(const std::string& line) {
        for (const std::string& r : rows())
            if (r == line) return true;
        return false;
    }
    // The screen as it was each time the program took a key from the typist.
    std::vector<std::vector<std::string>> seen;

    // A row of the inventory: each text starting at its print zone (columns 1, 15, 29, 43, 57).
    static std::string zones(const std::vector<std::string>& items) {
        std::string row;
        for (size_t i = 0; i < items.size(); ++i) {
            row.resize(14 * i, ' ');
            row += items[i];
        }
        return row.substr(0, row.find_last_not_of(' ') + 1);
    }

    // The word the last shooting test asked for.
    std::string asked_word() const {
        RtString* w = g.shot_words[static_cast<int>(g.word_index)];
        return std::string(reinterpret_cast<const char*>(w->data), w->len);
    }

    static int cursor_row() { return txt_write_page()->cursor_row; }
    static int cursor_col() { return txt_write_page()->cursor_col; }

    GameState& g = game_state();
    VirtualAudioDevice audio;

  private:
    struct Key {
        enum Kind { code, word, tick, empty } kind;
        uint32_t value;
        int seconds;
    };

    static void feed(void* self) { static_cast<GameTest*>(self)->feed_one(); }

    // Like a person at the keyboard: a key comes only after the program has once found the
    // queue empty, so that a loop that drains the queue never swallows the next key.
    void feed_one() {
        if (!kbd_queue_empty()) {
            queue_was_empty_ = false;
            return;
        }
        if (!keys_.empty() && keys_.front().kind == Key::empty) {
            if (--keys_.front().seconds <= 0) keys_.pop_front();
            queue_was_empty_ = true;
            return;
        }
        if (!queue_was_empty_) {
            queue_was_empty_ = true;
            return;
        }
        while (!keys_.empty() && keys_.front().kind == Key::tick) {
            advance_clock(keys_.front().seconds);
            keys_.pop_front();
        }
        if (keys_.empty()) {
            // Nothing left to type: stop the program as a closing window would.
            process_flags().stop = 1;
            process_flags().attention = 1;
            return;
        }
        Key k = keys_.front();
        keys_.pop_front();
        if (k.kind == Key::word) {
            const std::string word = asked_word();
            for (size_t i = 1; i < word.size(); ++i)
                keys_.insert(keys_.begin() + (i - 1), {Key::code, (unsigned char)word[i], 0});
            keys_.insert(keys_.begin() + (word.size() - 1), {Key::code, 13, 0});
            k = {Key::code, (unsigned char)word[0], 0};
        }
        seen.push_back(rows());
        queue_was_empty_ = false;
        key_down(k.value);
        key_up(k.value);
    }

    void advance_clock(int seconds) {
        int t = vp.time_of_day.hour * 3600 + vp.time_of_day.minute * 60 + vp.time_of_day.second;
        t = (t + seconds) % 86400;
        vp.time_of_day = {t / 3600, t / 60 % 60, t % 60};
    }

    std::deque<Key> keys_;
    bool queue_was_empty_ = true;
};
