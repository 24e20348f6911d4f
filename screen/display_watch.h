// SPDX-License-Identifier: GPL-3.0-or-later
// A front end that draws the display page's cells (not the composer's pixels) can hear when the
// program has settled what the page shows, instead of waiting for the composer's cadence: an
// echo then reaches the player right after the key that typed it. The host hears it too, and
// composes pixels at once.
#pragma once

#include <cstdint>

// The listener is called on the program thread, between its writes, so it may read the page;
// it must not block. nullptr: no listener.
void display_watch(void (*listener)());

// The program thread, when it is about to wait for the player (a key poll): the listener, if
// any, hears that the page may have changed, and the host is woken. Many calls before a draw
// come to one draw.
void display_settled();

// The host's side. How many times the program has settled the page so far.
uint32_t display_settled_count();
// Wakes the host thread's wait (display_settled does; so does the end of a wait for the player
// and a close request, after which the host has work at once). From any thread but a signal
// handler.
void display_wake_host();
// The host thread sleeps until woken or ms have passed; true when woken (a wake since the last
// wait counts, so none is lost between the host's look and its wait).
bool display_host_wait(int ms);
