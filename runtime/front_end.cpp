#include "runtime/front_end.h"

#include "base/flags.h"

void front_end_request_close() {
    exit_request.fetch_or(1, std::memory_order_relaxed);
}

BoxAnswer FrontEndPlatform::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    const BoxAnswer answer = front_end_.message_box(caption, text, buttons);
    if (answer != BoxAnswer::failed) return answer;
    return PosixPlatform::message_box(caption, text, buttons);
}

void FrontEndPlatform::exit_process(int code) {
    front_end_.close();
    PosixPlatform::exit_process(code);
}
