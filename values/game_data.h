// SPDX-License-Identifier: GPL-3.0-or-later
// The game's built-in data block: its four tables in the order the game reads them.
#pragma once

#include "values/data_block.h"

const DataBlock& game_data_block();
