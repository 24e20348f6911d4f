// SPDX-License-Identifier: GPL-3.0-or-later
// The game's routines, each a plain function over GameState, grouped by the unit that holds
// them. Routines that the game calls through GOSUB take GameState& so that gosub() can call
// them; the jumps into the endings leave them by GameJump (game_lines.h).
#pragma once

#include "game/game_lines.h"
#include "game/game_state.h"

// game_state.cpp: loading the four tables from the data block.
void read_words_and_dates(GameState& g);
void read_landmarks(GameState& g);
void read_event_thresholds(GameState& g);

// title.cpp: the title with its key wait and seed, then the way up to the first turn.
void title_screen(GameState& g);
void show_introduction(GameState& g);
void buy_outfit(GameState& g);
void ask_shooting_rank(GameState& g);
void play_fanfare(GameState& g);
// The main part between the title and the turn loop: introduction, outfit, rank, fanfare.
void prepare_trip(GameState& g);
// The credit line under the title (21 characters).
inline constexpr char credit_line[] = "A Yukon survival tale";
static_assert(sizeof(credit_line) - 1 == 21);

// turn.cpp: the turn loop ends only by a jump (arrival, exhausted oxen or a death).
[[noreturn]] void turn_loop(GameState& g);
void status_report(GameState& g);
void print_inventory(GameState& g);
void choose_action(GameState& g);
void visit_fort(GameState& g);
void choose_eating(GameState& g);

// shooting.cpp
void shooting_test(GameState& g);
void go_hunting(GameState& g);

// zombies.cpp
void zombie_encounter(GameState& g);

// events.cpp
void random_event(GameState& g);
// Picks the event for event_draw against the thresholds: leaves its number (1..16) in
// loop_index.
void choose_event(GameState& g);
// Runs one event; its number comes from loop_index.
void run_event(GameState& g);

// mountains.cpp
void cross_mountains(GameState& g);
void fall_ill(GameState& g);

// endings.cpp
// Runs an ending with everything it leads into, up to the play-again question; returns when
// the player wants another game (the restart is then done), ends the program otherwise.
void finish_game(GameState& g, Ending ending);
// total_days, months and odd_days from the turns and the last turn's fraction.
void count_trek_days(GameState& g);
void pause_briefly(GameState& g);
void ask_yes_no(GameState& g);
