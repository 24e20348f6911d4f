// SPDX-License-Identifier: GPL-3.0-or-later
// A message box handed from the thread that asks (the program thread; the host thread with the
// close request's box) to the front end's own thread, which shows it and answers it from the
// keys it reads: one box at a time, the asking thread waiting for the answer. Written once for
// every front end whose box lives on another thread than the one that asks.
#pragma once

#include "base/platform.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class BoxHandOff {
  public:
    struct Box {
        std::string caption, text;
        BoxButtons buttons = BoxButtons::ok;
    };

    // The asking thread: opens the box (after any box open already is answered), calls posted
    // to wake the front end's thread, and waits for the answer. BoxAnswer::failed when the
    // hand-off is shut, before or while the box is open; the answer that ends the game once no
    // one is left to answer.
    BoxAnswer ask(const Box& box, const std::function<void()>& posted);

    // The front end's thread: whether a box waits for its answer (copied to *box when given).
    bool showing(Box* box = nullptr);
    // Gives the open box this answer and lets the asking thread go on; BoxAnswer::failed (a key
    // that answers nothing) leaves it open. False when no box waits for an answer.
    bool answer(BoxAnswer answer);
    // No one is left to answer (the input ended, the terminal hung up): the open box, and every
    // box asked from now on, gets the answer that ends the game (box_ending_answer), so that the
    // end goes the program's own way out of the box.
    void unattended();
    // The front end closes: the open box and every one asked from now on answer
    // BoxAnswer::failed.
    void shut();

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    const Box* open_ = nullptr;
    std::optional<BoxAnswer> answer_;
    bool unattended_ = false;
    bool shut_ = false;
};
