// SPDX-License-Identifier: GPL-3.0-or-later
// The console front end on the console's own calls: a screen buffer of the game's, the
// console's key events without line editing or Ctrl+C processing, and the box drawn into the
// cells before they are written.
#include "frontends/win32/win32_console.h"

#include "base/os.h"
#include "frontends/win32/win32_keys.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "screen/cp437.h"
#include "screen/display_watch.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace {

Win32ConsoleFrontEnd* watching = nullptr;
// The console is the one a window program was started from, taken for its messages only.
bool attached_to_parent = false;

// The box's colours: bright white on blue.
constexpr WORD box_colours = 0x1F;

bool is_console(HANDLE handle) {
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

HANDLE open_console(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

void win32_attach_parent_console() {
    const auto nowhere = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    if (!nowhere(STD_OUTPUT_HANDLE) && !nowhere(STD_ERROR_HANDLE)) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    attached_to_parent = true;
    if (nowhere(STD_OUTPUT_HANDLE) || _get_osfhandle(1) < 0) std::freopen("CONOUT$", "w", stdout);
    if (nowhere(STD_ERROR_HANDLE) || _get_osfhandle(2) < 0) std::freopen("CONOUT$", "w", stderr);
}

// The console the program was given as its standard streams (a console program's), or else one
// of its own: a window program started from a console shares it with the shell that started it,
// which does not wait for a window program and would read the same keys.
bool Win32ConsoleFrontEnd::take_console() {
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!attached_to_parent && is_console(input_) && is_console(output_)) return true;
    FreeConsole();
    AllocConsole();
    input_ = open_console(L"CONIN$");
    output_ = open_console(L"CONOUT$");
    return is_console(input_) && is_console(output_);
}

bool Win32ConsoleFrontEnd::open() {
    if (!take_console()) {
        std::fputs("road-of-the-risen: --terminal needs a console to play in, and there is none.\n",
                   stderr);
        return false;
    }
    DWORD mode = 0;
    GetConsoleMode(input_, &mode);
    input_mode_ = mode;
    GetConsoleMode(output_, &mode);
    output_mode_ = mode;
    CONSOLE_CURSOR_INFO cursor{};
    if (GetConsoleCursorInfo(output_, &cursor)) {
        cursor_size_ = cursor.dwSize;
        cursor_visible_ = cursor.bVisible;
    }
    screen_ =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE || !SetConsoleActiveScreenBuffer(screen_)) {
        std::fputs("road-of-the-risen: the console would not give the game a screen of its own.\n",
                   stderr);
        return false;
    }
    // Keys as they are typed: no line editing, no echo, Ctrl+C a key, no selecting with the
    // mouse (quick edit would hold the game while a selection is open).
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    unsigned locks = 0;
    if (GetKeyState(VK_CAPITAL) & 1) locks |= 1;
    if (GetKeyState(VK_NUMLOCK) & 1) locks |= 2;
    if (GetKeyState(VK_SCROLL) & 1) locks |= 4;
    locks_.store(locks);
    watching = this;
    // Echoes go out right after the key poll that typed them, not at the composer's next step.
    display_watch([] { watching->present(); });
    running_.store(true);
    // Keys typed before the game started are the game's first keys.
    take_keys();
    return true;
}

void Win32ConsoleFrontEnd::run() {
    HANDLE waits[2] = {input_, wake_};
    while (!closed_.load()) {
        WaitForMultipleObjects(2, waits, FALSE, 250);
        if (closed_.load()) break;
        take_keys();
        draw();
    }
}

void Win32ConsoleFrontEnd::present() {
    std::lock_guard<std::mutex> hold(frame_lock_);
    if (!display_snapshot(snapshot_)) return;
    Frame f;
    f.width = snapshot_.width;
    f.height = snapshot_.height;
    f.cells = snapshot_.cells;
    bool blinking = false;
    for (const TextCell cell : f.cells)
        blinking |= text_cell_blinks(cell);
    // The one blink phase of every front end matters only while a cell blinks; the console's
    // own cursor blinks by itself.
    f.blink_on = blinking && snapshot_.blink_on;
    if (snapshot_.cursor_visible) {
        f.cursor_x = snapshot_.cursor_x;
        f.cursor_y = snapshot_.cursor_y;
        const int lines = snapshot_.cursor_stop - snapshot_.cursor_start + 1;
        f.cursor_size = std::clamp(lines * 100 / std::max(1, snapshot_.font), 1, 100);
    }
    if (f == latest_) return;
    latest_ = std::move(f);
    frame_new_ = true;
    SetEvent(wake_);
}

void Win32ConsoleFrontEnd::take_keys() {
    INPUT_RECORD records[64];
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
        DWORD n = 0;
        if (!ReadConsoleInputW(input_, records, 64, &n) || n == 0) return;
        for (DWORD i = 0; i < n; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) redraw_ = true;
            if (r.EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
            const DWORD state = k.dwControlKeyState;
            unsigned locks = 0;
            if (state & CAPSLOCK_ON) locks |= 1;
            if (state & NUMLOCK_ON) locks |= 2;
            if (state & SCROLLLOCK_ON) locks |= 4;
            locks_.store(locks);
            if (!k.bKeyDown || win32_is_modifier(k.wVirtualKeyCode)) continue;
            KeyModifiers m;
            m.shift = state & SHIFT_PRESSED;
            m.ctrl = state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED);
            m.alt = state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED);
            const wchar_t c = k.uChar.UnicodeChar;
            uint32_t code = win32_key_of_virtual_key(k.wVirtualKeyCode, k.wVirtualScanCode,
                                                     state & ENHANCED_KEY);
            if (m.ctrl && k.wVirtualKeyCode == 'C') {
                // Ctrl+C ends the game, as in every terminal.
                code = key_break;
            } else if (code == 0 && c != 0) {
                // AltGr is Ctrl and Alt to the system: a character typed with it is just that.
                if (c >= 32 && m.ctrl && m.alt) m.ctrl = m.alt = false;
                code = win32_key_of_character(c, m.ctrl, m.shift);
            }
            if (code == 0) continue;
            for (WORD repeat = 0; repeat < std::max<WORD>(1, k.wRepeatCount); ++repeat)
                press(code, m);
        }
    }
}

void Win32ConsoleFrontEnd::press(uint32_t code, KeyModifiers modifiers) {
    BoxHandOff::Box box;
    if (box_.showing(&box)) {
        box_.answer(box_answer_for_press(code, modifiers.ctrl, box.buttons));
        return;
    }
    key_type(code, modifiers);
}

namespace {

// The box over the middle of the cells: its caption in the frame, the text, then the buttons.
void draw_box_into(std::vector<CHAR_INFO>& cells, int width, int height, const std::string& caption,
                   const std::string& text, BoxButtons buttons) {
    const std::vector<std::string> lines = box_text_lines(text);
    const std::string row = buttons == BoxButtons::ok ? "[ OK ]" : "[ Yes (Y) ]   [ No (N) ]";
    size_t inner = std::max(row.size(), caption.size() + 2);
    for (const std::string& l : lines)
        inner = std::max(inner, l.size());
    inner = std::min<size_t>(inner, static_cast<size_t>(std::max(1, width - 4)));
    const int w = static_cast<int>(inner) + 4, h = static_cast<int>(lines.size()) + 5;
    const int left = std::max(0, (width - w) / 2), top = std::max(0, (height - h) / 2);
    const auto put = [&](int x, int y, wchar_t c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        CHAR_INFO& cell = cells[static_cast<size_t>(y) * width + x];
        cell.Char.UnicodeChar = c;
        cell.Attributes = box_colours;
    };
    const auto text_at = [&](int x, int y, const std::string& s, size_t most) {
        for (size_t i = 0; i < s.size() && i < most; ++i)
            put(x + static_cast<int>(i), y,
                static_cast<wchar_t>(cp437_code_point(static_cast<uint8_t>(s[i]))));
    };
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            put(x, y, L' ');
    for (int x = left + 1; x < left + w - 1; ++x) {
        put(x, top, L'\u2500');
        put(x, top + h - 1, L'\u2500');
    }
    for (int y = top + 1; y < top + h - 1; ++y) {
        put(left, y, L'\u2502');
        put(left + w - 1, y, L'\u2502');
    }
    put(left, top, L'\u250C');
    put(left + w - 1, top, L'\u2510');
    put(left, top + h - 1, L'\u2514');
    put(left + w - 1, top + h - 1, L'\u2518');
    const std::string title = " " + caption.substr(0, inner - 2) + " ";
    text_at(left + (w - static_cast<int>(title.size())) / 2, top, title, inner);
    for (size_t i = 0; i < lines.size(); ++i)
        text_at(left + 2, top + 2 + static_cast<int>(i), lines[i], inner);
    text_at(left + (w - static_cast<int>(row.size())) / 2, top + h - 2, row, inner);
}

} // namespace

void Win32ConsoleFrontEnd::draw() {
    if (closed_.load()) return;
    BoxHandOff::Box box_copy;
    const bool box_open = box_.showing(&box_copy);
    {
        std::lock_guard<std::mutex> hold(frame_lock_);
        if (!frame_new_ && !redraw_) return;
        frame_new_ = false;
        shown_ = latest_;
    }
    redraw_ = false;
    const Frame& f = shown_;
    if (f.width == 0 || f.height == 0) return;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen_, &info)) return;
    const int columns = std::min<int>(f.width, info.srWindow.Right - info.srWindow.Left + 1);
    const int rows = std::min<int>(f.height, info.srWindow.Bottom - info.srWindow.Top + 1);
    // A console shorter than the screen shows its bottom rows while the cursor is below the
    // top ones.
    const int first = f.cursor_y >= rows ? f.height - rows : 0;
    std::vector<CHAR_INFO> cells(static_cast<size_t>(f.width) * f.height);
    for (size_t i = 0; i < cells.size(); ++i) {
        const TextCell cell = f.cells[i];
        const bool shows = text_cell_shows_character(cell, f.blink_on);
        const uint8_t code = shows ? cell.code : ' ';
        cells[i].Char.UnicodeChar = code == 0 ? L' ' : static_cast<wchar_t>(cp437_code_point(code));
        // The console's colour bits are the PC's; its bit 7 is a bright background, the PC's
        // the blink.
        cells[i].Attributes = cell.attr & 0x7F;
    }
    if (box_open)
        draw_box_into(cells, f.width, f.height, box_copy.caption, box_copy.text, box_copy.buttons);
    SMALL_RECT region{info.srWindow.Left, info.srWindow.Top,
                      static_cast<SHORT>(info.srWindow.Left + columns - 1),
                      static_cast<SHORT>(info.srWindow.Top + rows - 1)};
    WriteConsoleOutputW(screen_, cells.data(),
                        COORD{static_cast<SHORT>(f.width), static_cast<SHORT>(f.height)},
                        COORD{0, static_cast<SHORT>(first)}, &region);
    CONSOLE_CURSOR_INFO cursor{};
    const bool cursor_shown = !box_open && f.cursor_x >= 0 && f.cursor_x < columns &&
                              f.cursor_y >= first && f.cursor_y < first + rows;
    cursor.dwSize = cursor_shown ? static_cast<DWORD>(f.cursor_size) : 25;
    cursor.bVisible = cursor_shown;
    SetConsoleCursorInfo(screen_, &cursor);
    if (cursor_shown)
        SetConsoleCursorPosition(screen_,
                                 COORD{static_cast<SHORT>(info.srWindow.Left + f.cursor_x),
                                       static_cast<SHORT>(info.srWindow.Top + f.cursor_y - first)});
}

BoxAnswer Win32ConsoleFrontEnd::message_box(const std::string& caption, const std::string& text,
                                            BoxButtons buttons) {
    if (!running_.load() || closed_.load()) return BoxAnswer::failed;
    // Drawn over the screen, and once answered the screen under it comes back.
    const auto redraw = [this] {
        {
            std::lock_guard<std::mutex> frame(frame_lock_);
            frame_new_ = true;
        }
        SetEvent(wake_);
    };
    const BoxAnswer answer = box_.ask({caption, text, buttons}, redraw);
    redraw();
    return answer;
}

KeyboardState Win32ConsoleFrontEnd::keyboard_state() {
    // The console gives each key with the modifiers it was typed with (key_type holds them
    // around it); no modifier stays held in between.
    const unsigned locks = locks_.load();
    KeyboardState s;
    s.caps_lock_on = locks & 1;
    s.num_lock_on = locks & 2;
    s.scroll_lock_on = locks & 4;
    return s;
}

void Win32ConsoleFrontEnd::close() {
    if (closed_.exchange(true) || input_ == nullptr) return;
    // The cursor shown before the console's own buffer comes back, and that buffer's cursor set
    // anew: a console host that draws on a terminal keeps the cursor as the game's buffer
    // last had it otherwise (hidden under a box).
    CONSOLE_CURSOR_INFO shown{cursor_size_, TRUE};
    SetConsoleCursorInfo(screen_, &shown);
    SetConsoleActiveScreenBuffer(output_);
    SetConsoleMode(input_, input_mode_);
    SetConsoleMode(output_, output_mode_);
    CONSOLE_CURSOR_INFO cursor{cursor_size_, !cursor_visible_};
    SetConsoleCursorInfo(output_, &cursor);
    cursor.bVisible = cursor_visible_;
    SetConsoleCursorInfo(output_, &cursor);
    if (wake_) SetEvent(wake_);
    box_.unattended();
}
