#include "runtime/front_end.h"
#include "runtime/front_end_platform.h"

#include "base/flags.h"
#include "input/keys.h"
#include "input/line_input.h"
#include "screen/display_watch.h"
#include "sound/sound.h"

#include <cstdio>

bool front_end_stopping() {
    return process_flags().stop.load(std::memory_order_relaxed) != 0;
}

void front_end_request_close() {
    process_flags().exit_request.fetch_or(1, std::memory_order_relaxed);
    display_wake_host();
}

void front_end_request_termination() {
    process_flags().exit_request.fetch_or(exit_request_terminate | 1, std::memory_order_relaxed);
}

GameWaitsFor front_end_waits_for() {
    switch (inp_line_kind()) {
    case LineKind::none: return GameWaitsFor::key;
    case LineKind::numbers: return GameWaitsFor::number_line;
    case LineKind::text: return GameWaitsFor::text_line;
    }
    return GameWaitsFor::key;
}

uint32_t front_end_refused_keys() {
    return inp_refused_keys();
}

BoxAnswer FrontEndPlatform::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    const BoxAnswer answer = front_end_.message_box(caption, text, buttons);
    // The box had the keys: what was let go meanwhile never reached the key side.
    kbd_release_all();
    return answer != BoxAnswer::failed ? answer : message_box_fallback(caption, text);
}

void FrontEndPlatform::exit_process(int code) {
    front_end_.close();
    // Said only now, so that it is not lost on a screen the front end gave back.
    if (const char* note = snd_silent_note()) std::fputs(note, stderr);
    base_.exit_process(code);
    __builtin_unreachable();
}
