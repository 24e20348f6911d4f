// The seam between the runtime and the ways to play: a front end shows what the runtime
// composes, asks the player in message boxes, knows the keyboard's lock and modifier state, and
// owns the window thread's loop. Keys come in through key_down / key_up (input/keys.h) and the
// close request through front_end_request_close, from whatever thread the front end reads
// them on.
#pragma once

#include "base/platform.h"

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Start-up, after the audio device opened and before anything is shown: false when this
    // front end cannot run here (it has said why on standard error).
    virtual bool open() = 0;
    // The window thread's loop. Returns once the player closed the window or terminal; the
    // host thread then ends the process.
    virtual void run() = 0;
    // The host thread, after each compose step (every second 16 ms cycle).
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

// The close request (the window's close box, a terminal's hang-up): the orderly shutdown.
void front_end_request_close();
// The close request of a termination signal (SIGTERM, SIGHUP, SIGINT): the same shutdown, but it
// does not wait for a player to answer an open error box (a system shutting down must not wait
// for someone who is not there). Safe in a signal handler.
void front_end_request_termination();
