// SPDX-License-Identifier: GPL-3.0-or-later
// A front end that draws the display page's cells (not the composer's pixels) can hear when the
// program has settled what the page shows, instead of waiting for the composer's cadence: an
// echo then reaches the player right after the key poll that typed it.
#pragma once

// The listener is called on the program thread, between its writes, so it may read the page;
// it must not block. nullptr: no listener.
void display_watch(void (*listener)());

// The program thread, when it is about to wait for the player (a key poll): the listener, if
// any, hears that the page may have changed. Many calls before a draw come to one draw.
void display_settled();
