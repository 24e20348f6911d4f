// SPDX-License-Identifier: GPL-3.0-or-later
// The game's variables and tables, and the map from line labels to statement numbers.
//
// Every number of the game is a single-precision float; texts are runtime strings that live
// until a restart. The state is one record so that tests can make it fresh.
#pragma once

#include "values/rt_string.h"

#include <cstdint>

struct GameState {
    // Supplies and progress.
    float cash = 0;
    float oxen = 0;
    float food = 0;
    float ammunition = 0;
    float clothing = 0;
    float supplies = 0;
    float mileage = 0;
    float turn = 0;
    float turn_start_mileage = 0;
    float illness_flag = 0;
    float injury_flag = 0;

    // Answers and their consequences.
    float shooting_rank = 0;
    float action_choice = 0;
    float hunt_failed = 0;
    float fort_food = 0;
    float fort_ammunition = 0;
    float fort_clothing = 0;
    float fort_supplies = 0;
    float fort_bill = 0;
    float shot_delay = 0;
    float eating_level = 0;

    // Encounters, weather and mountains.
    float friendly = 0;
    float tactic = 0;
    RtString* hostility_word = nullptr;
    float cold_flag = 0;
    float south_pass_flag = 0;
    float second_pass_flag = 0;
    // Asks the next status report for the fixed 950-mile line; nothing in the game sets it.
    float mileage_note_flag = 0;

    // The end of the trek.
    float last_turn_fraction = 0;
    float total_days = 0;
    float months = 0;
    float odd_days = 0;

    // The shooting test, the event draw and the seed.
    float shot_start = 0;
    float shot_end = 0;
    float word_index = 0;
    float event_draw = 0;
    float seed_counter = 0;
    RtString* typed_word = nullptr;

    // The play-again question.
    RtString* answer = nullptr;
    RtString* answer_initial = nullptr;
    float answer_no = 0;

    // One index shared by every counted loop of the game.
    float loop_index = 0;
    float fanfare_base = 0;

    // Tables: index 0 is never used.
    RtString* shot_words[11] = {};
    RtString* trail_dates[21] = {};
    float landmark_miles[16] = {};
    RtString* landmark_phrases[16] = {};
    float event_thresholds[21] = {};
};

// The game's one state record.
GameState& game_state();

// Every number 0, every text a fresh empty heap string. For program start and for tests after
// rts_store_init (earlier strings are not released: they may belong to a store that is gone).
void game_state_init();

// The restart: every number 0, every text emptied in place. Registered with program_reset.
void game_state_reset();

// ---- statement numbers ----

// A run of labelled lines: labels grow by 10 and statement numbers by 1 along the run.
struct LabelRun {
    uint16_t first_label;
    uint16_t last_label;
    uint16_t first_statement;
};

inline constexpr LabelRun label_runs[] = {
    {100, 300, 1},     {310, 470, 28},    {490, 650, 46},    {680, 980, 63},    {1000, 1180, 95},
    {1200, 1370, 115}, {1390, 1510, 134}, {1540, 1580, 149}, {1610, 1620, 156}, {1650, 1650, 160},
    {1680, 1780, 163}, {1800, 1830, 175}, {1840, 2390, 182}, {2410, 2950, 239}, {2970, 3170, 299},
    {3190, 3280, 321}, {3310, 3810, 333}, {3830, 3930, 385},
};

constexpr uint32_t run_last_statement(const LabelRun& r) {
    return r.first_statement + (r.last_label - r.first_label) / 10;
}

constexpr bool label_runs_are_ordered() {
    const int n = sizeof(label_runs) / sizeof(label_runs[0]);
    for (int i = 0; i < n; ++i) {
        const LabelRun& r = label_runs[i];
        if (r.first_label % 10 != 0 || r.last_label % 10 != 0 || r.last_label < r.first_label)
            return false;
        if (i > 0) {
            const LabelRun& p = label_runs[i - 1];
            // Both numberings skip across a gap; neither may run backwards.
            if (r.first_label <= p.last_label) return false;
            if (r.first_statement <= run_last_statement(p)) return false;
        }
    }
    return true;
}
static_assert(label_runs_are_ordered());
static_assert(label_runs[0].first_statement == 1);
static_assert(run_last_statement(label_runs[sizeof(label_runs) / sizeof(label_runs[0]) - 1]) ==
              395);

// The statement number of a labelled line; 0 when the label names no line.
constexpr uint32_t statement_of(int label) {
    for (const LabelRun& r : label_runs) {
        if (label >= r.first_label && label <= r.last_label && (label - r.first_label) % 10 == 0)
            return r.first_statement + static_cast<uint32_t>(label - r.first_label) / 10;
    }
    return 0;
}
static_assert(statement_of(100) == 1 && statement_of(190) == 10 && statement_of(3330) == 335);
static_assert(statement_of(1650) == 160 && statement_of(3930) == 395 && statement_of(2640) == 262);
static_assert(statement_of(305) == 0 && statement_of(1520) == 0 && statement_of(3940) == 0);

// The two unlabelled lines with code: the body of the status report's landmark loop.
inline constexpr uint32_t landmark_test_statement = 22;
inline constexpr uint32_t landmark_phrase_statement = 25;
