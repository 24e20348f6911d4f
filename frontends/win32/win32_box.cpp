// SPDX-License-Identifier: GPL-3.0-or-later
// The system's box takes keys of its own (Space presses the focused button, Tab moves between
// them); a message filter on the calling thread sees every key before the box does and answers
// by the shared rules instead. A click on a button answers as it always does.
#include "frontends/win32/win32_box.h"

#include "base/os.h"
#include "input/keys.h"
#include "runtime/box_rules.h"

#include <windows.h>

namespace {

// The box open on this thread, for its filter.
thread_local BoxButtons open_buttons = BoxButtons::ok;

int button_of(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::yes: return IDYES;
    case BoxAnswer::no: return IDNO;
    default: return IDOK;
    }
}

LRESULT CALLBACK box_filter(int code, WPARAM wparam, LPARAM lparam) {
    MSG* message = reinterpret_cast<MSG*>(lparam);
    const bool press = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
    if (code != MSGF_DIALOGBOX || !press) return CallNextHookEx(nullptr, code, wparam, lparam);
    const uint32_t key = win32_box_key(static_cast<unsigned>(message->wParam));
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const BoxAnswer answer = box_answer_for_press(key, ctrl, open_buttons);
    if (answer != BoxAnswer::failed) {
        EndDialog(GetAncestor(message->hwnd, GA_ROOT), button_of(answer));
    }
    // Every other key is the box's to ignore.
    return TRUE;
}

} // namespace

uint32_t win32_box_key(unsigned virtual_key) {
    switch (virtual_key) {
    case VK_RETURN: return key_enter;
    case VK_ESCAPE: return key_escape;
    case VK_SPACE: return ' ';
    case VK_CANCEL: return key_break;
    case VK_PAUSE: return key_pause;
    case VK_SCROLL: return key_scroll_lock;
    default:
        if (virtual_key >= 'A' && virtual_key <= 'Z') return virtual_key;
        return 0;
    }
}

BoxAnswer win32_message_box(HWND owner, const std::string& caption, const std::string& text,
                            BoxButtons buttons) {
    std::string lines;
    for (const std::string& line : box_text_lines(text)) {
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    open_buttons = buttons;
    HHOOK filter = SetWindowsHookExW(WH_MSGFILTER, box_filter, nullptr, GetCurrentThreadId());
    const UINT type = (buttons == BoxButtons::yes_no ? MB_YESNO : MB_OK) | MB_SETFOREGROUND;
    const int answer = MessageBoxW(owner, os_wide(lines).c_str(), os_wide(caption).c_str(), type);
    if (filter) UnhookWindowsHookEx(filter);
    switch (answer) {
    case IDOK: return BoxAnswer::ok;
    case IDYES: return BoxAnswer::yes;
    case IDNO: return BoxAnswer::no;
    default: return BoxAnswer::failed;
    }
}
