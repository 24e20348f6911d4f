#include "input/random_prompt.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "input/line_input.h"
#include "screen/text_print.h"
#include "values/random.h"

void rnd_seed(double seed, int form) {
    if (err_pending()) return;
    if (form == 1 || form == 3) {
        rnd_seed_number(seed, form);
    } else {
        inp_ask_seed();
    }
}

void inp_ask_seed() {
    txt_print(rts_from_text("Random-number seed (-32768 to 32767)? "), 0);
    int16_t typed = 0;
    InputVarList& vars = inp_vars();
    vars[1] = {inp_type_int16, &typed};
    inp_read_line(1, 1);
    // An input cut short by an error or a stop leaves the generator as it was.
    if (err_pending() || process_flags().stop.load(std::memory_order_relaxed)) return;
    // The typed number itself is used, not the pattern of a floating-point value.
    rnd_generator().state = ((static_cast<uint32_t>(static_cast<uint16_t>(typed))) << 8) |
                            (rnd_generator().state & 0xFF);
}
