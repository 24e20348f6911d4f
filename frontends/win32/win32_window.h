// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows window: one GDI window titled "Untitled" whose client area is the newest composed
// frame, 1:1 or each pixel a block at a whole scale; keys from its messages with their scan
// codes; message boxes through MessageBoxW, answered by the keys every front end's box takes.
#pragma once

#include "runtime/front_end.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct HWND__;
struct HDC__;

class Win32WindowFrontEnd : public FrontEnd {
  public:
    // scale: every frame pixel drawn as a scale x scale block (1-4), or 0 for the largest that
    // fits the desktop's work area.
    explicit Win32WindowFrontEnd(int scale) : scale_(scale) {}
    bool open() override;
    FrontEndDraws draws() const override { return FrontEndDraws::pixels; }
    void run() override;
    void present() override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    void release_stale_modifiers() override;

    // The window procedure's way back into the front end (window thread).
    long long on_message(HWND__* window, unsigned message, unsigned long long wparam,
                         long long lparam);

  private:
    void take_frame();
    void paint(HWND__* window);
    void draw(HDC__* dc);
    void fit_client(int width, int height);
    void key_pressed(unsigned virtual_key, long long lparam, wchar_t typed);
    void key_released(unsigned virtual_key, long long lparam);
    void release_all_keys();
    void let_go_of_released_modifiers();
    void note_lock_keys();

    int scale_;
    std::atomic<HWND__*> window_{nullptr};
    // A frame newer than the one shown: present() posts one message for it, not one a step.
    std::atomic<bool> frame_posted_{false};
    // The same for the host's check for released modifiers.
    std::atomic<bool> stale_posted_{false};
    // What the window shows (window thread): the last frame drawn, kept while the game is
    // paused and for repainting.
    std::vector<uint32_t> shown_;
    int shown_width_ = 0, shown_height_ = 0;
    int client_width_ = 0, client_height_ = 0;
    // The runtime code each key's press went in as, by its scan code (with the extended bit),
    // so that its release lets go of the same code whatever the modifiers are by then.
    uint32_t pressed_[512] = {};
    // The lock toggles as the window thread last read them (the system keeps them per input
    // thread, so the host thread cannot ask for itself).
    std::atomic<unsigned> locks_{0};
};
