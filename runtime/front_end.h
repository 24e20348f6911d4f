// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the runtime and the ways to play: a front end shows what the runtime
// composes, asks the player in message boxes, knows the keyboard's lock and modifier state, and
// owns the window thread's loop. What it shows it reads through screen/display.h (the display
// snapshot, or the newest frame); message boxes follow runtime/box_rules.h; keys go in through
// key_type or key_down / key_up (input/keys.h) and the close request through
// front_end_request_close, from whatever thread the front end reads them on.
#pragma once

#include "base/platform.h"
#include "screen/display.h"

// What a front end draws with: the composer's pixel frames, or the display snapshot's cells
// (the host then composes no pixels at all).
enum class FrontEndDraws { pixels, cells };

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Start-up, after the audio device opened and before anything is shown: false when this
    // front end cannot run here (it has said why on standard error).
    virtual bool open() = 0;
    // Asked at every compose turn: a pixel front end that shows nothing for a while (a hidden
    // page) may say cells meanwhile, and no pixels are composed.
    virtual FrontEndDraws draws() const = 0;
    // The front end's own loop, on the thread that started the runtime (the window thread),
    // while the host and program threads run. It may return at any time, or never (a window
    // library that keeps its thread); either way the process ends on the host thread, after a
    // close request (front_end_request_close) or the program's end, and never because run()
    // returned: the thread that ran it then only parks.
    virtual void run() = 0;
    // The host thread, after each compose step (every second 16 ms cycle): a pixel front end's
    // newest frame may be new, a cell front end's snapshot may differ (and the blink phase may
    // have turned).
    virtual void present() {}
    // A modal box; blocks the calling thread only. BoxAnswer::failed when none could be shown.
    virtual BoxAnswer message_box(const std::string& caption, const std::string& text,
                                  BoxButtons buttons) = 0;
    // The keyboard's lock toggles and held modifiers, as far as the front end can tell.
    virtual KeyboardState keyboard_state() = 0;
    // The host thread, with the lock-key sync (every second cycle): let go of modifiers whose
    // release the front end missed.
    virtual void release_stale_modifiers() {}
    // Every end of the process passes here first, on whichever thread ends it: give back what
    // the front end took (a terminal's modes). Must be safe to call more than once.
    virtual void close() {}
};

// Whether the orderly shutdown has begun (the program thread stops at its next check): a front
// end's waits give up and answer nothing more. From any thread.
bool front_end_stopping();

// The close request (the window's close box, a terminal's hang-up): the orderly shutdown. Not
// in a signal handler (it wakes the host).
void front_end_request_close();
// The close request of a termination signal (SIGTERM, SIGHUP, SIGINT): the same shutdown, but it
// does not wait for a player to answer an open error box (a system shutting down must not wait
// for someone who is not there). Safe in a signal handler.
void front_end_request_termination();

// What the game waits for now: a key, or a typed line whose fields are all numbers or hold
// text. A front end that answers in lines, or offers a keyboard to tap, asks before it does.
enum class GameWaitsFor { key, number_line, text_line };
GameWaitsFor front_end_waits_for();
// How many keys the line input has refused so far because they made the line invalid: a front
// end that sees it grow across a key it typed tells the player that key was not taken.
uint32_t front_end_refused_keys();
