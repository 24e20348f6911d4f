// SPDX-License-Identifier: GPL-3.0-or-later
// The statement protocol between the game and the runtime: after every statement the game
// checks the attention flag and, when it is set, calls statement_check; timed waits keep checking.
// All of it runs on the program thread.
#pragma once

#include <cstdint>

// After every statement the game does: if (process_flags().attention) statement_check(n).
// Holds while paused, parks the thread when stopping, reports a pending error and ends the
// program when the player chooses to.
void statement_check(uint32_t statement);

// Waits seconds while keeping the program responsive (a check every 9 ms). Negative or above
// 2 147 483.647 raises error 5.
void statement_delay(double seconds);
