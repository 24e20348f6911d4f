// A small program in place of the game, for the headless runner's own tests.
#pragma once

void standin_program();
