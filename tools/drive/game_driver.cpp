#include "tools/drive/game_driver.h"

#include "tools/drive/step_limit.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

void e2e_pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool e2e_wait_until(int limit_ms, const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        e2e_pause_ms(20);
    }
    return true;
}

namespace {

// The program's environment: this process's with DISPLAY and the launch's changes.
std::vector<std::string> launch_environment(const std::string& display, const GameLaunch& launch) {
    std::vector<std::pair<std::string, std::optional<std::string>>> changes = {
        {"DISPLAY", display}};
    // Mesa's software renderer draws on the game's own thread: its worker threads' locking
    // is not seen by the thread sanitizer (the library is not built with it), and one
    // thread is plenty for a 640 x 400 picture on a busy machine.
    if (!std::getenv("LP_NUM_THREADS")) changes.emplace_back("LP_NUM_THREADS", "0");
    changes.insert(changes.end(), launch.environment.begin(), launch.environment.end());
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e)
        out.emplace_back(*e);
    for (const auto& [name, value] : changes) {
        std::erase_if(out, [&](const std::string& v) {
            return v.size() > name.size() && v.compare(0, name.size(), name) == 0 &&
                   v[name.size()] == '=';
        });
        if (value) out.push_back(name + "=" + *value);
    }
    return out;
}

} // namespace

GameProcess::GameProcess(const std::string& program, const std::string& display,
                         const GameLaunch& launch) {
    // A file, not a pipe: nobody reads while the program runs, and a full pipe would stop it.
    char path[] = "/tmp/risen-e2e-stderr-XXXXXX";
    const int err = launch.capture_stderr ? mkstemp(path) : -1;
    if (err >= 0) stderr_path_ = path;
    // All made before the fork: the child of a process with threads may only make calls that
    // take no lock another thread could have held at the fork.
    std::vector<std::string> environment = launch_environment(display, launch);
    std::vector<char*> envp;
    for (std::string& v : environment)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : launch.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Ends with the driver, even one killed by a test's time limit.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        if (err >= 0) dup2(err, STDERR_FILENO);
        if (!launch.working_directory.empty() && chdir(launch.working_directory.c_str()) != 0)
            _exit(126);
        if (launch.close_standard_streams) {
            close(STDIN_FILENO);
            close(STDOUT_FILENO);
            close(STDERR_FILENO);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (err >= 0) close(err);
}

GameProcess::~GameProcess() {
    if (pid_ > 0 && !code_) {
        kill(pid_, SIGKILL);
        const StepLimit limit("waiting for the killed game to end", StepLimit::round_trip_ms);
        waitpid(pid_, nullptr, 0);
    }
    if (!stderr_path_.empty()) std::remove(stderr_path_.c_str());
}

std::string GameProcess::stderr_text() const {
    std::ifstream in(stderr_path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string GameProcess::descriptor(int fd) const {
    if (pid_ <= 0 || code_) return {};
    std::error_code error;
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(fd), error);
    return error ? std::string() : target.string();
}

std::string GameProcess::working_directory() const {
    if (pid_ <= 0 || code_) return {};
    std::error_code error;
    const auto cwd = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/cwd", error);
    return error ? std::string() : cwd.string();
}

std::optional<int> GameProcess::wait_exit(int timeout_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!code_ && pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= give_up) break;
        e2e_pause_ms(10);
    }
    return code_;
}

namespace {

// A bound on one step that talks to the X server, which might stop answering.
StepLimit x_step(const char* what) {
    return StepLimit(std::string("in ") + what + " (X server)", StepLimit::round_trip_ms);
}

// A window may go between the list of windows and a look at it (a box answered, the game
// ended): the error that look gets is its answer, where Xlib's default handler would end the
// test program. Other errors, and those of other connections, go to the handler before.
class WindowsMayGo {
  public:
    // Within another (a capture's look at the size), the outer one stands.
    explicit WindowsMayGo(Display* d) : d_(active_ ? nullptr : d) {
        if (!d_) return;
        active_ = d;
        previous_ = XSetErrorHandler(handle);
    }
    ~WindowsMayGo() {
        if (!d_) return;
        XSync(d_, False);
        XSetErrorHandler(previous_);
        active_ = nullptr;
    }
    WindowsMayGo(const WindowsMayGo&) = delete;
    WindowsMayGo& operator=(const WindowsMayGo&) = delete;

  private:
    static int handle(Display* d, XErrorEvent* e) {
        if (d == active_ && (e->error_code == BadWindow || e->error_code == BadDrawable ||
                             e->error_code == BadMatch))
            return 0;
        return previous_ ? previous_(d, e) : 0;
    }
    static inline Display* active_ = nullptr;
    static inline XErrorHandler previous_ = nullptr;
    Display* d_;
};

} // namespace

WindowWatch::WindowWatch(const std::string& display) {
    const StepLimit limit = x_step("WindowWatch's connection");
    d_ = XOpenDisplay(display.c_str());
    if (!d_) return;
    XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
    XSync(d_, False);
}

WindowWatch::~WindowWatch() {
    if (d_) XCloseDisplay(d_);
}

void WindowWatch::drain() {
    if (!d_) return;
    const StepLimit limit = x_step("WindowWatch's look at the windows made");
    XSync(d_, False);
    while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (e.type == CreateNotify) ++created_;
        if (e.type == MapNotify) ++mapped_;
    }
}

int WindowWatch::created() {
    drain();
    return created_;
}

int WindowWatch::mapped() {
    drain();
    return mapped_;
}

GameWindow::GameWindow(const std::string& display) {
    const StepLimit limit = x_step("GameWindow's connection");
    d_ = XOpenDisplay(display.c_str());
}

GameWindow::~GameWindow() {
    if (d_) XCloseDisplay(d_);
}

bool GameWindow::find(int timeout_ms, const std::string& title) {
    if (!d_) return false;
    return e2e_wait_until(timeout_ms, [&] {
        const StepLimit limit = x_step("a look for the window");
        const WindowsMayGo may_go(d_);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !window_; ++i) {
                char* name = nullptr;
                if (XFetchName(d_, children[i], &name) && name) {
                    if (title == name) window_ = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        return window_ != 0;
    });
}

void GameWindow::place() {
    const StepLimit limit = x_step("placing the window");
    XMoveWindow(d_, window_, 0, 0);
    XSync(d_, False);
    // At most two seconds for the move to show; the focus is given either way.
    e2e_wait_until(2000, [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(d_, window_, &a) && a.x == 0 && a.y == 0 &&
               a.map_state == IsViewable;
    });
    XSetInputFocus(d_, window_, RevertToPointerRoot, CurrentTime);
    XSync(d_, False);
}

std::vector<std::pair<int, int>> GameWindow::resize(int width, int height,
                                                    std::pair<int, int> settle, int timeout_ms) {
    std::vector<std::pair<int, int>> sizes;
    const StepLimit limit("in a resize of the window (X server)",
                          timeout_ms + StepLimit::round_trip_ms);
    XSelectInput(d_, window_, StructureNotifyMask);
    XResizeWindow(d_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(d_, False);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < give_up) {
        XEvent e;
        if (XCheckTypedWindowEvent(d_, window_, ConfigureNotify, &e)) {
            sizes.emplace_back(e.xconfigure.width, e.xconfigure.height);
            if (sizes.back() == settle) break;
        } else {
            e2e_pause_ms(5);
        }
    }
    XSelectInput(d_, window_, NoEventMask);
    return sizes;
}

void GameWindow::focus_elsewhere() {
    // A window of the test's own, off the game's window, takes the focus (the root window
    // would pass keys on to the window under the pointer).
    const StepLimit limit = x_step("focusing elsewhere");
    if (!other_) {
        other_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 900, 700, 20, 20, 0, 0, 0);
        XSelectInput(d_, other_, ExposureMask);
        XMapWindow(d_, other_);
        XSync(d_, False);
        // Shown once it is exposed; the focus is given either way.
        e2e_wait_until(2000, [&] {
            XEvent e;
            return XCheckWindowEvent(d_, other_, ExposureMask, &e) == True;
        });
    }
    XSetInputFocus(d_, other_, RevertToPointerRoot, CurrentTime);
    XSync(d_, False);
}

std::pair<int, int> GameWindow::client_size() {
    const StepLimit limit = x_step("a look at the window's size");
    const WindowsMayGo may_go(d_);
    XWindowAttributes a;
    if (!window_ || !XGetWindowAttributes(d_, window_, &a)) return {0, 0};
    return {a.width, a.height};
}

ScreenPicture GameWindow::capture() {
    ScreenPicture picture;
    const auto [w, h] = client_size();
    if (w <= 0 || h <= 0) return picture;
    const StepLimit limit = x_step("reading the window's picture");
    const WindowsMayGo may_go(d_);
    XImage* image = XGetImage(d_, window_, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = w;
    picture.height = h;
    picture.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.pixels[static_cast<size_t>(y) * w + x] =
                static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

bool GameWindow::wait_screen(const std::function<bool(const DecodedScreen&)>& done, int timeout_ms,
                             DecodedScreen* last) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const DecodedScreen s = screen();
        if (last) *last = s;
        if (s.rows > 0 && done(s)) return true;
        if (std::chrono::steady_clock::now() >= give_up) return false;
        e2e_pause_ms(25);
    }
}

bool GameWindow::wait_text(const std::string& text, int timeout_ms, DecodedScreen* last) {
    return wait_screen(
        [&](const DecodedScreen& s) { return s.text().find(text) != std::string::npos; },
        timeout_ms, last);
}

void GameWindow::key(unsigned long keysym, bool down) {
    const StepLimit limit = x_step("a key");
    const KeyCode code = XKeysymToKeycode(d_, keysym);
    if (code == 0) return;
    XTestFakeKeyEvent(d_, code, down ? True : False, CurrentTime);
    XSync(d_, False);
}

void GameWindow::tap(unsigned long keysym, unsigned long modifier) {
    if (modifier) key(modifier, true);
    key(keysym, true);
    key(keysym, false);
    if (modifier) key(modifier, false);
    // Line input polls every 10 ms; the player types slower than that.
    e2e_pause_ms(30);
}

void GameWindow::type(const std::string& text) {
    for (const char c : text) {
        if (c == '\n') {
            tap(XK_Return);
            continue;
        }
        const KeySym sym = static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(d_, sym);
        const bool shifted = code && XkbKeycodeToKeysym(d_, code, 0, 0) != sym;
        tap(sym, shifted ? XK_Shift_L : 0);
    }
}

void GameWindow::send_close_request() {
    const StepLimit limit = x_step("the close request");
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window_;
    e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, window_, False, NoEventMask, &e);
    XSync(d_, False);
}
