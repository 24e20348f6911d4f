/*
 * Keeps the string store's saved statement level and the number of the statement now running, so
 * that line checks, statement ends and GOSUB returns all report under the right number.
 * protocol_start must run before any line does.
 */
#include "game/game_lines.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "runtime/program.h"
#include "values/rt_string.h"

namespace {
// The temporary level that end_statement and tested release down to.
uint32_t statement_level = 0;
uint32_t statement_now = 0;

bool attention() {
    return process_flags().attention.load(std::memory_order_relaxed) != 0;
}
} // namespace

void protocol_start() {
    statement_level = rts_temp_level();
    statement_now = 0;
    program_reset_register(game_state_reset);
}

void at(Line line) {
    at_statement(line.statement);
}

void at_statement(uint32_t statement) {
    statement_now = statement;
    if (attention()) statement_check(statement);
}

void end_statement() {
    rts_release_temps(statement_level);
    if (attention()) statement_check(statement_now);
}

bool when(bool condition) {
    return condition || err_pending();
}

int32_t tested(int32_t value) {
    return rts_cleanup_temps(statement_level, value);
}

void gosub(Line from, Routine routine) {
    gosub_push(from.statement);
    routine(game_state());
    gosub_pop();
    // Back on the calling line, whose later statements report under its number.
    at_statement(from.statement);
}

void jump(Ending to) {
    throw GameJump{to};
}
