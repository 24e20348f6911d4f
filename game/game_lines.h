// SPDX-License-Identifier: GPL-3.0-or-later
// How the game's lines meet the runtime: the check at the start of a line and after each
// statement, the release of a statement's temporaries, routine calls through the GOSUB stack,
// and the jumps out of routines into the endings.
#pragma once

#include "game/game_state.h"

#include <cstdint>

// A labelled line of the game. A label that names no line does not compile.
struct Line {
    consteval Line(int label) : statement(statement_of(label)) {
        if (statement == 0) throw "no line carries this label";
    }
    uint32_t statement;
};

// Saves the statement level of the string store and hooks the game state into program_reset.
// Called once at program start, before the first line.
void protocol_start();

// The start of a line: a statement check with its number, only when attention is asked for.
void at(Line line);
// The same for the two unlabelled lines that carry code.
void at_statement(uint32_t statement);

// The end of a statement of the current line: its temporaries are released and, when attention
// is asked for, the statement check runs (it may report an error, hold a pause or stop).
void end_statement();

// A condition of the game's tests. Note: true whenever an error is pending, whatever the
// condition says; the branch is taken and the next statement check reports the error.
bool when(bool condition);

// Releases the temporaries made since the statement began and hands back a tested value.
int32_t tested(int32_t value);

// ---- routines ----

using Routine = void (*)(GameState&);

// Calls a routine the way the game's GOSUB does: the return point (the calling statement) is
// pushed, the routine runs, and its RETURN pops it. A routine left by a jump keeps its entry on
// the stack until the restart empties it.
void gosub(Line from, Routine routine);

// ---- jumps into the endings ----

enum class Ending {
    starvation,
    want_of_doctor,
    want_of_medicine,
    wilderness,
    family_goes_on,
    exhausted_oxen,
    massacre,
    arrival,
};

// A jump out of whatever routine is running; only the game's main loop catches it.
struct GameJump {
    Ending to;
};
[[noreturn]] void jump(Ending to);
