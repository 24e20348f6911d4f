// SPDX-License-Identifier: GPL-3.0-or-later
// The window on GDI: created and served by run() on the window thread; present() (host thread)
// posts a message when a new frame is there, and the window thread draws it.
#include "frontends/win32/win32_window.h"

#include "frontends/win32/win32_box.h"
#include "frontends/win32/win32_keys.h"
#include "input/keys.h"
#include "screen/display.h"

#include <windows.h>

#include <cstdio>

namespace {

constexpr wchar_t class_name[] = L"road-of-the-risen";
// The picture's size until the first frame says otherwise.
constexpr int text_width = 640, text_height = 400;
constexpr UINT frame_message = WM_APP + 1;
constexpr UINT stale_message = WM_APP + 2;
constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

Win32WindowFrontEnd* the_front_end = nullptr;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (the_front_end) return the_front_end->on_message(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

// The largest whole scale, at most 4, at which the window with its frame fits the work area
// (the desktop without its task bar).
int fitting_scale() {
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return 1;
    for (int scale = 4; scale > 1; --scale) {
        RECT r{0, 0, text_width * scale, text_height * scale};
        AdjustWindowRectEx(&r, style, FALSE, 0);
        if (r.right - r.left <= work.right - work.left &&
            r.bottom - r.top <= work.bottom - work.top)
            return scale;
    }
    return 1;
}

// The scan code with the extended bit, as a key message carries it in lparam.
unsigned scan_index(LPARAM lparam) {
    return static_cast<unsigned>((lparam >> 16) & 0x1FF);
}

bool held(int virtual_key) {
    return (GetKeyState(virtual_key) & 0x8000) != 0;
}

// The key a press that typed no character stands for while Ctrl is held (Ctrl+2, Ctrl+;): the
// key's own character, as the keyboard layout has it unshifted.
uint32_t unshifted_character(unsigned virtual_key, bool shift) {
    const UINT c = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_CHAR) & 0x7FFF;
    if (c == 0 || c >= 128) return 0;
    if (c >= 'A' && c <= 'Z' && !shift) return c - 'A' + 'a';
    return c;
}

} // namespace

bool Win32WindowFrontEnd::open() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = window_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = class_name;
    if (!RegisterClassExW(&wc)) {
        std::fprintf(stderr, "road-of-the-risen: the window could not be made (error %lu).\n",
                     GetLastError());
        return false;
    }
    if (scale_ < 1 || scale_ > 4) scale_ = fitting_scale();
    // The start-up hands the keyboard's state to the key side before run() makes the window.
    note_lock_keys();
    return true;
}

void Win32WindowFrontEnd::run() {
    the_front_end = this;
    RECT r{0, 0, text_width * scale_, text_height * scale_};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    HWND window = CreateWindowExW(0, class_name, L"Untitled", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        std::fprintf(stderr, "road-of-the-risen: the window could not be made (error %lu).\n",
                     GetLastError());
        front_end_request_close();
        return;
    }
    client_width_ = text_width * scale_;
    client_height_ = text_height * scale_;
    window_.store(window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        const bool press = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        if (!press || message.hwnd != window) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            continue;
        }
        const auto virtual_key = static_cast<unsigned>(message.wParam);
        // Alt+F4 is the window's close request, which the system makes of it.
        if (virtual_key == VK_F4 && held(VK_MENU)) {
            DispatchMessageW(&message);
            continue;
        }
        // The character the press types comes as the next message: taken here, so that the
        // press and its character go in as one key.
        TranslateMessage(&message);
        MSG typed{};
        wchar_t character = 0;
        if (PeekMessageW(&typed, window, WM_CHAR, WM_CHAR, PM_REMOVE) ||
            PeekMessageW(&typed, window, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE))
            character = static_cast<wchar_t>(typed.wParam);
        key_pressed(virtual_key, message.lParam, character);
    }
}

LRESULT Win32WindowFrontEnd::on_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE: front_end_request_close(); return 0;
    case frame_message:
        frame_posted_.store(false);
        take_frame();
        return 0;
    case stale_message:
        stale_posted_.store(false);
        let_go_of_released_modifiers();
        return 0;
    case WM_PAINT: paint(window); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_KEYUP:
    case WM_SYSKEYUP: key_released(static_cast<unsigned>(wparam), lparam); return 0;
    // The characters of presses are taken with them; the menu bar that Alt and F10 would open
    // is not there.
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: return 0;
    case WM_SYSCOMMAND:
        if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
        break;
    case WM_SETFOCUS: note_lock_keys(); return 0;
    // The releases of keys held now go to another window.
    case WM_KILLFOCUS: release_all_keys(); return 0;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void Win32WindowFrontEnd::present() {
    HWND window = window_.load();
    if (!window || frame_posted_.exchange(true)) return;
    if (!PostMessageW(window, frame_message, 0, 0)) frame_posted_.store(false);
}

// The newest frame into what the window shows, unless the game is paused (the window then
// keeps showing what it showed).
void Win32WindowFrontEnd::take_frame() {
    DisplayFrame frame;
    if (!display_frame_take(frame)) return;
    const bool fresh = !frame.presented && !display_paused();
    if (fresh) {
        shown_.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
        shown_width_ = frame.width;
        shown_height_ = frame.height;
    }
    display_frame_done(frame);
    if (!fresh) return;
    fit_client(shown_width_ * scale_, shown_height_ * scale_);
    HWND window = window_.load();
    if (HDC dc = GetDC(window)) {
        draw(dc);
        ReleaseDC(window, dc);
    }
}

void Win32WindowFrontEnd::paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (shown_.empty()) {
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else {
        draw(dc);
    }
    EndPaint(window, &ps);
}

// What the window shows, each pixel a scale x scale block (no smoothing).
void Win32WindowFrontEnd::draw(HDC__* dc) {
    SetStretchBltMode(dc, COLORONCOLOR);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shown_width_;
    info.bmiHeader.biHeight = -shown_height_; // the top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32; // 0xAARRGGBB is the DIB's blue, green, red, unused
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, 0, 0, shown_width_ * scale_, shown_height_ * scale_, 0, 0, shown_width_,
                  shown_height_, shown_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The client area takes the picture's size (a text screen of another font, a graphics page).
void Win32WindowFrontEnd::fit_client(int width, int height) {
    if (width == client_width_ && height == client_height_) return;
    client_width_ = width;
    client_height_ = height;
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    SetWindowPos(window_.load(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WindowFrontEnd::key_pressed(unsigned virtual_key, LPARAM lparam, wchar_t typed) {
    note_lock_keys();
    const unsigned scan = scan_index(lparam);
    const bool extended = (lparam >> 24) & 1;
    uint32_t code = win32_key_of_virtual_key(virtual_key, scan, extended);
    if (code == 0) {
        const bool ctrl = held(VK_CONTROL), shift = held(VK_SHIFT);
        if (typed != 0) {
            code = win32_key_of_character(typed, ctrl, shift);
        } else if (ctrl) {
            code = unshifted_character(virtual_key, shift);
        }
    }
    if (code == 0) return;
    // A key held down repeats its press, as the PC's keyboard does.
    pressed_[scan] = code;
    key_down(code);
}

void Win32WindowFrontEnd::key_released(unsigned virtual_key, LPARAM lparam) {
    note_lock_keys();
    const unsigned scan = scan_index(lparam);
    uint32_t code = pressed_[scan];
    pressed_[scan] = 0;
    // Pause and Break send their release without a matching scan code at times.
    if (code == 0) code = win32_key_of_virtual_key(virtual_key, scan, (lparam >> 24) & 1);
    if (code != 0) key_up(code);
}

void Win32WindowFrontEnd::release_all_keys() {
    for (uint32_t& code : pressed_)
        code = 0;
    kbd_release_all();
}

void Win32WindowFrontEnd::note_lock_keys() {
    unsigned locks = 0;
    if (GetKeyState(VK_CAPITAL) & 1) locks |= 1;
    if (GetKeyState(VK_NUMLOCK) & 1) locks |= 2;
    if (GetKeyState(VK_SCROLL) & 1) locks |= 4;
    locks_.store(locks);
}

KeyboardState Win32WindowFrontEnd::keyboard_state() {
    const unsigned locks = locks_.load();
    const auto down = [](int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) != 0; };
    KeyboardState s;
    s.caps_lock_on = locks & 1;
    s.num_lock_on = locks & 2;
    s.scroll_lock_on = locks & 4;
    s.scroll_lock_held = down(VK_SCROLL);
    s.left_shift = down(VK_LSHIFT);
    s.right_shift = down(VK_RSHIFT);
    s.left_ctrl = down(VK_LCONTROL);
    s.right_ctrl = down(VK_RCONTROL);
    s.left_alt = down(VK_LMENU);
    s.right_alt = down(VK_RMENU);
    return s;
}

// Host thread: the window thread looks, in its own time. Asked there, the keyboard's state is
// the one its key messages so far have made (GetKeyState), so that a modifier released after a
// key it was typed with is not let go of before that key went in.
void Win32WindowFrontEnd::release_stale_modifiers() {
    HWND window = window_.load();
    if (!window || stale_posted_.exchange(true)) return;
    if (!PostMessageW(window, stale_message, 0, 0)) stale_posted_.store(false);
}

// Window thread: Shift, Ctrl or Alt that the key side holds but the keyboard no longer has down
// (a release that went to another window, or the one Windows skips when both Shifts were down).
void Win32WindowFrontEnd::let_go_of_released_modifiers() {
    const struct {
        uint32_t code;
        int virtual_key;
    } modifiers[] = {
        {key_left_shift, VK_LSHIFT},   {key_right_shift, VK_RSHIFT}, {key_left_ctrl, VK_LCONTROL},
        {key_right_ctrl, VK_RCONTROL}, {key_left_alt, VK_LMENU},     {key_right_alt, VK_RMENU},
    };
    bool released = false;
    for (const auto& m : modifiers) {
        if (!held(m.virtual_key) && is_held(m.code)) {
            key_up(m.code);
            released = true;
        }
    }
    if (released) kbd_refresh_status();
}

BoxAnswer Win32WindowFrontEnd::message_box(const std::string& caption, const std::string& text,
                                           BoxButtons buttons) {
    return win32_message_box(window_.load(), caption, text, buttons);
}
