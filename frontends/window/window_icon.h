// SPDX-License-Identifier: GPL-3.0-or-later
// The game's icons for the window manager (_NET_WM_ICON): the pictures of the desktop entry's
// icons, drawn by packaging/make_icons.py.
#pragma once

#include <cstdint>
#include <vector>

// For each size: its width, its height, then width x height ARGB pixels, row by row.
extern const std::vector<uint32_t> window_icon_argb;
