// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/box_hand_off.h"

#include "runtime/box_rules.h"

BoxAnswer BoxHandOff::ask(const Box& box, const std::function<void()>& posted) {
    std::unique_lock<std::mutex> hold(lock_);
    // Waits until no other box is open, so only one box is handed over at a time; shut ends the
    // wait as well.
    changed_.wait(hold, [&] { return open_ == nullptr || shut_; });
    if (shut_) return BoxAnswer::failed;
    if (unattended_) return box_ending_answer(box.buttons);
    open_ = &box;
    answer_.reset();
    // The lock is released while posted runs, so posted may itself reach showing or answer.
    hold.unlock();
    if (posted) posted();
    hold.lock();
    changed_.wait(hold, [&] { return answer_.has_value() || shut_; });
    const BoxAnswer answer = answer_.value_or(BoxAnswer::failed);
    // Frees the slot and wakes any asker still waiting its turn at the first wait.
    open_ = nullptr;
    answer_.reset();
    changed_.notify_all();
    return answer;
}

bool BoxHandOff::showing(Box* box) {
    std::lock_guard<std::mutex> hold(lock_);
    if (open_ == nullptr || answer_ || shut_) return false;
    if (box != nullptr) *box = *open_;
    return true;
}

bool BoxHandOff::answer(BoxAnswer answer) {
    std::lock_guard<std::mutex> hold(lock_);
    if (open_ == nullptr || answer_ || shut_) return false;
    // A failed answer still returns true but stores nothing, so the box stays open.
    if (answer != BoxAnswer::failed) {
        answer_ = answer;
        changed_.notify_all();
    }
    return true;
}

void BoxHandOff::unattended() {
    std::lock_guard<std::mutex> hold(lock_);
    unattended_ = true;
    if (open_ != nullptr && !answer_) {
        // A box already open gets the ending answer too, which releases its waiting asker.
        answer_ = box_ending_answer(open_->buttons);
        changed_.notify_all();
    }
}

void BoxHandOff::shut() {
    std::lock_guard<std::mutex> hold(lock_);
    shut_ = true;
    changed_.notify_all();
}
