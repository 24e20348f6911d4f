// SPDX-License-Identifier: GPL-3.0-or-later
// A small program in place of the game, for the headless runner's own tests.
#pragma once

void standin_program();

// How many empty reads the title's key wait has made so far (it counts them as it goes, so a
// run that stops at the title shows how far the wait got).
extern int standin_title_polls;
