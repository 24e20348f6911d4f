// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: random key sequences typed into line input for every kind of target, through
// the real key queue. Besides the sanitizers it checks that a floating-point target never
// receives an infinity or a NaN and that the cursor stays on the page. The pure functions
// behind it (the field checker, num_parse, the data reader) have targets of their own, which
// run far faster without this one's per-input set-up.
//
// Input: the first byte picks the target types, the rest are the keys.
#include "base/flags.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "input/line_input.h"
#include "screen/text_screen.h"
#include "tests/fuzz_support.h"
#include "values/rt_string.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

void require(bool ok, const char* what) {
    fuzz_require(ok, "fuzz_line_input", what);
}

constexpr int type_count = fuzz_numeric_type_count + 1; // and the string

uint32_t target_type(int n) {
    return n < fuzz_numeric_type_count ? fuzz_numeric_types[n] : inp_type_string;
}

// One scripted key: a code, optionally with a modifier held around it.
struct Press {
    uint32_t modifier, code;
};

// Bytes to presses: most bytes are character keys; a few select an extended key or a modifier
// for the byte that follows.
std::vector<Press> presses_from(const uint8_t* data, size_t size) {
    std::vector<Press> out;
    for (size_t i = 0; i < size && out.size() < 700; ++i) {
        const uint8_t b = data[i];
        const bool has_next = i + 1 < size;
        if (b >= 0xF0 && b <= 0xF3 && has_next) {
            out.push_back({0, uint32_t{data[++i]} << 8});
        } else if (b >= 0xF4 && b <= 0xF6 && has_next) {
            const uint32_t mods[] = {key_left_ctrl, key_left_alt, key_left_shift};
            out.push_back({mods[b - 0xF4], data[++i]});
        } else {
            out.push_back({0, b});
        }
    }
    out.push_back({0, 13});
    return out;
}

struct Target {
    uint32_t type;
    union {
        float f;
        double d;
        long double x;
        uint64_t bits;
    } number;
    RtString* text = nullptr;
};

void check_float_target(const Target& t) {
    if (!(t.type & inp_type_float)) return;
    switch (t.type & inp_type_size_mask) {
    case 32:
        require(std::isfinite(t.number.f) && std::fabs(t.number.f) <= FLT_MAX,
                "single-precision target not finite");
        break;
    case 64: require(std::isfinite(t.number.d), "double-precision target not finite"); break;
    case 256: require(std::isfinite(t.number.x), "extended target not finite"); break;
    }
}

void fuzz_line(uint8_t selector, const uint8_t* data, size_t size) {
    VirtualPlatformGuard guard;
    guard.vp.record_sleeps = false;
    // The screen is made once; each input starts on a cleared page with the cursor at 1,1.
    txt_set_write_page(0);
    txt_set_source_page(0);
    txt_view_print(0, 0, 0);
    txt_cls(0, 0, 1);
    txt_locate(1, 1, 0, 0, 0, 3);
    txt_view_print(1, 24, 1);
    kbd_reset();
    err_state().pending = 0;
    process_flags().stop = 0;
    process_flags().display_switch = 1;

    // Up to three targets: one of each table type, or a mix; sometimes whole-line mode or a
    // fixed-length string.
    Target targets[3];
    int count = 1;
    const int variant = selector / type_count;
    targets[0].type = target_type(selector % type_count);
    if (variant == 1) {
        count = 3;
        targets[1].type = inp_type_string;
        targets[2].type = inp_type_single;
    }
    InputVarList& vars = inp_vars();
    for (int i = 0; i < count; ++i) {
        Target& t = targets[i];
        t.number.bits = 0;
        t.number.x = 0;
        if (t.type & inp_type_string) {
            t.text = rts_new(variant == 2 ? 5 : 0, 0);
            if (variant == 2) t.text->is_fixed = 1;
            if (variant == 3 && i == 0) t.type |= inp_type_whole_line;
            vars[i + 1] = {t.type, t.text};
        } else {
            vars[i + 1] = {t.type, &t.number};
        }
    }

    const std::vector<Press> presses = presses_from(data, size);
    size_t next = 0;
    int idle = 0;
    guard.vp.on_sleep = [&](int) {
        if (!kbd_queue_empty()) return;
        if (next < presses.size()) {
            const Press& p = presses[next++];
            if (p.modifier) key_down(p.modifier);
            key_down(p.code);
            key_up(p.code);
            if (p.modifier) key_up(p.modifier);
            process_flags().pause = 0; // a Pause would only swallow the next key
        } else if (++idle > 50) {
            process_flags().stop = 1; // Alt+Enter never arrives as Enter: end like a closed window
        }
    };
    inp_read_line(count, 1);
    guard.vp.on_sleep = nullptr;

    for (int i = 0; i < count; ++i)
        check_float_target(targets[i]);
    const ScreenPage* page = txt_write_page();
    require(page->cursor_col >= 1 && page->cursor_col <= page->width, "cursor column");
    require(page->cursor_row >= 1 && page->cursor_row <= page->height, "cursor row");
    kbd_reset();
    process_flags().stop = 0;
}

} // namespace

// The string store and the screen are made once: remaking them for every input would cost more
// than the input itself. Every input leaves both as it found them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    rts_store_init();
    txt_screen_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_line(data[0] % (type_count * 4), data + 1, size - 1);
    return 0;
}
