// The window on freeglut and OpenGL.
//
// window_run: glutInit -> display mode -> window "Untitled" -> callbacks in order -> main loop.
// Callbacks: present_frame, on_redisplay_timer, on_key_ascii (down and up), on_key_special
// (down and up), mouse, on_reshape, wheel; the close request -> on_window_event (1, 0, 0).
// The key watcher (x11_key_watcher.h) adds Pause, Break, which key a Ctrl press of 13 came from
// (Return or M) and focus regain; its findings are handed over before every key and on every
// timer tick.
#define GL_GLEXT_PROTOTYPES 1
#include "frontends/window/window.h"

#include "base/flags.h"
#include "base/platform.h"
#include "frontends/window/x11.h"
#include "frontends/window/x11_key_watcher.h"
#include "input/keys.h"
#include "runtime/front_end.h"
#include "screen/frame_ring.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <mutex>

namespace {

constexpr int redisplay_ms = 8;
constexpr int initial_width = 1024, initial_height = 552;
WindowState window;

// freeglut's special-key codes and the runtime codes they become.
struct SpecialKey {
    int glut;
    uint32_t code;
};
constexpr std::array<SpecialKey, 28> special_keys{{
    {GLUT_KEY_F1, key_f1},
    {GLUT_KEY_F2, key_f2},
    {GLUT_KEY_F3, key_f3},
    {GLUT_KEY_F4, key_f4},
    {GLUT_KEY_F5, key_f5},
    {GLUT_KEY_F6, key_f6},
    {GLUT_KEY_F7, key_f7},
    {GLUT_KEY_F8, key_f8},
    {GLUT_KEY_F9, key_f9},
    {GLUT_KEY_F10, key_f10},
    {GLUT_KEY_F11, key_f11},
    {GLUT_KEY_F12, key_f12},
    {GLUT_KEY_LEFT, key_arrow_left},
    {GLUT_KEY_UP, key_arrow_up},
    {GLUT_KEY_RIGHT, key_arrow_right},
    {GLUT_KEY_DOWN, key_arrow_down},
    {GLUT_KEY_PAGE_UP, key_page_up},
    {GLUT_KEY_PAGE_DOWN, key_page_down},
    {GLUT_KEY_HOME, key_home},
    {GLUT_KEY_END, key_end},
    {GLUT_KEY_INSERT, key_insert},
    // The keypad's Delete (Num Lock off) comes as a special key; it is the Delete key.
    {GLUT_KEY_DELETE, key_delete},
    {GLUT_KEY_SHIFT_L, key_left_shift},
    {GLUT_KEY_SHIFT_R, key_right_shift},
    {GLUT_KEY_CTRL_L, key_left_ctrl},
    {GLUT_KEY_CTRL_R, key_right_ctrl},
    {GLUT_KEY_ALT_L, key_left_alt},
    {GLUT_KEY_ALT_R, key_right_alt},
}};
static_assert(GLUT_KEY_F1 == 1 && GLUT_KEY_F12 == 12 && GLUT_KEY_LEFT == 100 &&
              GLUT_KEY_INSERT == 108 && GLUT_KEY_DELETE == 111 && GLUT_KEY_SHIFT_L == 112 &&
              GLUT_KEY_ALT_R == 117);

unsigned glut_modifiers() {
    return static_cast<unsigned>(glutGetModifiers());
}
std::atomic<unsigned (*)()> modifier_source{glut_modifiers};

// freeglut and GL, with the window's context current (window thread only).
class GlutTarget : public PresentTarget {
  public:
    void request_size(int width, int height) override {
        // Minimum = maximum: a window manager then offers no resizing or maximising at all.
        if (Display* d = glXGetCurrentDisplay()) {
            XSizeHints hints{};
            hints.flags = PMinSize | PMaxSize;
            hints.min_width = hints.max_width = width;
            hints.min_height = hints.max_height = height;
            XSetWMNormalHints(d, glXGetCurrentDrawable(), &hints);
        }
        glutReshapeWindow(width, height);
        glutPostRedisplay();
    }

    void draw(const uint32_t* pixels, int width, int height, int scale, int client_width,
              int client_height) override {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glClear(GL_COLOR_BUFFER_BIT);
        glClear(GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, client_width, client_height);
        glOrtho(0, client_width, client_height, 0, -1, 1);
        // The top left corner in window coordinates; rows then go downward.
        glWindowPos2i(0, client_height);
        // Pixel zoom repeats each pixel: whole scales give sharp blocks.
        glPixelZoom(static_cast<float>(scale), static_cast<float>(-scale));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glDrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }

    void swap() override { glutSwapBuffers(); }
};
GlutTarget glut_target;
PresentTarget* target = &glut_target;

void send_key(uint32_t code, int down) {
    if (down) {
        key_down(code);
    } else {
        key_up(code);
    }
}

// What the key watcher saw goes in before any key that freeglut delivers after it.
void take_watched_events() {
    if (!key_watcher_running()) return;
    key_watcher_pump();
    for (const WatchedWindowEvent& e : key_watch_take_window_events())
        on_window_event(window_event_pause_break, static_cast<int>(e.code), e.direction);
    if (key_watch_take_focus_regained()) host_release_stale_modifiers();
}

void glut_key_down(unsigned char key, int, int) {
    on_key_ascii(key, 1);
}
void glut_key_up(unsigned char key, int, int) {
    on_key_ascii(key, 0);
}
void glut_special_down(int key, int, int) {
    on_key_special(key, 1);
}
void glut_special_up(int key, int, int) {
    on_key_special(key, 0);
}
void glut_reshape(int width, int height) {
    on_reshape(width, height);
}
void glut_close() {
    window.closed = true;
    on_window_event(window_event_close, 0, 0);
}

void glut_mouse(int button, int state, int x, int y) {
    if (button >= 0 && button < 31) {
        if (state == GLUT_DOWN) {
            window.mouse_buttons |= 1 << button;
        } else {
            window.mouse_buttons &= ~(1 << button);
        }
    }
    window.mouse_x = x;
    window.mouse_y = y;
}
void glut_motion(int x, int y) {
    on_window_event(window_event_mouse_move, x - window.mouse_x, y - window.mouse_y);
    window.mouse_x = x;
    window.mouse_y = y;
}
void glut_wheel(int, int direction, int, int) {
    window.mouse_wheel += direction;
}

// The key watcher needs the window's X id, known once the window's context is current.
void start_key_watcher() {
    if (key_watcher_running()) return;
    if (const GLXDrawable drawable = glXGetCurrentDrawable())
        key_watcher_start(static_cast<unsigned long>(drawable));
}

} // namespace

WindowState& window_state() {
    return window;
}

void window_set_target(PresentTarget* t) {
    target = t ? t : &glut_target;
}

void window_set_modifier_source(unsigned (*source)()) {
    modifier_source = source ? source : glut_modifiers;
}

void window_reset() {
    window = WindowState{};
    target = &glut_target;
    modifier_source = glut_modifiers;
}

uint32_t window_ascii_key(uint32_t code, unsigned modifiers, int plain) {
    code &= 0xFF;
    if (modifiers & window_mod_ctrl) {
        if (code == 13 && plain >= 0) {
            code = static_cast<uint32_t>(plain) & 0xFF;
        } else if (code == 10) {
            code = 13;
        } else if (code >= 1 && code <= 26) {
            code += (modifiers & window_mod_shift) ? 64 : 96;
        }
    }
    return code == 127 ? 0x5300 : code;
}

uint32_t window_special_key(int code) {
    for (const SpecialKey& k : special_keys)
        if (k.glut == code) return k.code;
    return 0;
}

// Held by the window thread from putting an event's modifiers back to sending its key, and by
// the host thread's check for released modifiers: otherwise the check could let go of the
// modifier in between, and a Ctrl+Enter of a backlog would reach the program as Enter.
static std::mutex modifier_lock;

// The modifiers an event was typed with are held, whatever HeldKeys says: the host's check for
// released modifiers reads the keyboard as it is now, and while the window thread works through
// a backlog of events it may have let go of a modifier that these events were still typed
// with. Added without a press, so that a pause is not ended by it. Called with modifier_lock.
static void hold_event_modifiers(unsigned modifiers) {
    const struct {
        unsigned bit;
        uint32_t left, right;
    } pairs[] = {
        {window_mod_shift, key_left_shift, key_right_shift},
        {window_mod_ctrl, key_left_ctrl, key_right_ctrl},
        {window_mod_alt, key_left_alt, key_right_alt},
    };
    bool added = false;
    for (const auto& p : pairs) {
        if ((modifiers & p.bit) && !is_held(p.left) && !is_held(p.right)) {
            kbd_held_add(p.left);
            added = true;
        }
    }
    if (added) kbd_refresh_status();
}

void on_key_ascii(uint32_t code, int down) {
    take_watched_events();
    const uint8_t raw = static_cast<uint8_t>(code);
    if (!down && window.ctrl_press[raw]) {
        send_key(window.ctrl_press[raw], 0);
        window.ctrl_press[raw] = 0;
        return;
    }
    const unsigned modifiers = modifier_source.load()();
    const bool ctrl = modifiers & window_mod_ctrl;
    // Only Return and M share a code under Ctrl; every other key follows the plain rule.
    const int plain = ctrl && down && raw == 13 ? key_watcher_ctrl_return_plain() : -1;
    const uint32_t key = window_ascii_key(raw, modifiers, plain);
    if (ctrl && down) window.ctrl_press[raw] = key;
    std::lock_guard<std::mutex> hold(modifier_lock);
    if (down) hold_event_modifiers(modifiers);
    send_key(key, down);
}

void on_key_special(int code, int down) {
    take_watched_events();
    const unsigned modifiers = modifier_source.load()();
    std::lock_guard<std::mutex> hold(modifier_lock);
    if (down) hold_event_modifiers(modifiers);
    if (const uint32_t key = window_special_key(code)) send_key(key, down);
}

int on_window_event(int kind, int a, int b) {
    switch (kind) {
    case window_event_close: front_end_request_close(); return 0;
    case window_event_pause_break:
        if (a != static_cast<int>(key_pause) && a != static_cast<int>(key_break)) return -1;
        send_key(static_cast<uint32_t>(a), b > 0);
        return 0;
    case window_event_mouse_move: return 0; // nothing in this system reads it
    default: return -1;
    }
}

void on_reshape(int width, int height) {
    window.client_width = width;
    window.client_height = height;
    window.reshape_seen = true;
}

void on_redisplay_timer(int value) {
    if (window.closed) return; // not re-armed: the window is gone
    take_watched_events();
    glutPostRedisplay();
    glutTimerFunc(redisplay_ms, on_redisplay_timer, value);
}

void present_frame() {
    FrameRing& ring = frame_ring();
    // Read once: every step below works on the same newest frame.
    const int32_t last = ring.last_frame.load(std::memory_order_acquire);
    const int32_t oldest = ring.oldest_frame.load(std::memory_order_acquire);
    if (oldest == 0 || last == 0) return;
    frame_ring_mark_superseded(ring, oldest, last);
    FrameSlot& slot = ring.slot(last);
    if (slot.presented.load(std::memory_order_relaxed) && !window.reshape_seen) return;
    window.reshape_seen = false;
    const int frame_width = slot.frame_width, frame_height = slot.frame_height;
    const int width = frame_width * window.scale, height = frame_height * window.scale;
    if (width != window.client_width || height != window.client_height) {
        // Asked once per frame size and per client size seen: a window manager that refuses
        // the size is not asked on every tick, and the frame is drawn at the top left anyway.
        const bool asked = width == window.asked_width && height == window.asked_height &&
                           window.client_width == window.asked_from_width &&
                           window.client_height == window.asked_from_height;
        if (!asked) {
            window.asked_width = width;
            window.asked_height = height;
            window.asked_from_width = window.client_width;
            window.asked_from_height = window.client_height;
            target->request_size(width, height);
        }
    }
    slot.presented.store(1, std::memory_order_relaxed);
    target->draw(slot.pixels, frame_width, frame_height, window.scale, window.client_width,
                 window.client_height);
    // The composer may have published a newer frame meanwhile; this one's elders may go too.
    frame_ring_mark_superseded(ring, oldest, last);
    if (!(pause_flag.load(std::memory_order_relaxed) & 1)) target->swap();
}

void host_release_stale_modifiers() {
    constexpr uint32_t codes[] = {key_left_shift, key_right_shift, key_left_ctrl,
                                  key_right_ctrl, key_left_alt,    key_right_alt};
    std::lock_guard<std::mutex> hold(modifier_lock);
    // HeldKeys is read before the keyboard, so that a press arriving in between is kept.
    bool held[6];
    for (int i = 0; i < 6; ++i)
        held[i] = is_held(codes[i]);
    const KeyboardState os = platform().keyboard_state();
    const bool down[6] = {os.left_shift, os.right_shift, os.left_ctrl,
                          os.right_ctrl, os.left_alt,    os.right_alt};
    bool released = false;
    for (int i = 0; i < 6; ++i) {
        if (held[i] && !down[i]) {
            key_up(codes[i]);
            released = true;
        }
    }
    if (released) kbd_refresh_status();
}

int window_auto_scale(int screen_width, int screen_height) {
    // A window manager's frame: borders and a title bar.
    constexpr int frame_width = 8, frame_height = 20;
    int scale = 4;
    while (scale > 1 && ((640 * scale + frame_width) * 100 > screen_width * 85 ||
                         (400 * scale + frame_height) * 100 > screen_height * 85))
        --scale;
    return scale;
}

void window_run(int argc, char** argv, int scale) {
    glutInit(&argc, argv);
    window.scale = scale >= 1 && scale <= 4
                       ? scale
                       : window_auto_scale(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
    // A close request must not end the process from inside freeglut: the host thread ends it.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
    glutInitWindowSize(initial_width, initial_height);
    glutCreateWindow("Untitled");
    // freeglut's own handling of a lost display must not replace ours.
    x11_handle_display_loss();
    // freeglut names the window's class "freeglut"; desktops match the window to the game's
    // entry (its name and icon in the task bar) by this class.
    if (Display* d = glXGetCurrentDisplay()) {
        XClassHint hint{};
        hint.res_name = const_cast<char*>(window_class_name);
        hint.res_class = const_cast<char*>(window_class_name);
        XSetClassHint(d, glXGetCurrentDrawable(), &hint);
        XFlush(d);
    }
    start_key_watcher();

    glutDisplayFunc([] {
        start_key_watcher();
        present_frame();
    });
    glutTimerFunc(redisplay_ms, on_redisplay_timer, 0);
    glutKeyboardFunc(glut_key_down);
    glutKeyboardUpFunc(glut_key_up);
    glutSpecialFunc(glut_special_down);
    glutSpecialUpFunc(glut_special_up);
    glutMouseFunc(glut_mouse);
    glutMotionFunc(glut_motion);
    glutPassiveMotionFunc(glut_motion);
    glutReshapeFunc(glut_reshape);
    glutMouseWheelFunc(glut_wheel);
    glutCloseFunc(glut_close);
    glutMainLoop();

    // The window is gone; freeglut must not be called again (it would end the process itself).
    for (;;)
        platform().park_forever();
}
