// SPDX-License-Identifier: GPL-3.0-or-later
// The game "Road of the Risen 1837" as the program that the console runtime runs.
#pragma once

// The program thread's entry: the title, the trek, its ending and the play-again question,
// over and over until the player declines; then the end of the program. Never returns.
[[noreturn]] void game_main();
