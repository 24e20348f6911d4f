// SPDX-License-Identifier: GPL-3.0-or-later
// The names that text interfaces (the headless runner's scripts, plain-text play) give the keys
// that type no character, in one table so that both call a key the same.
#pragma once

#include <cstdint>
#include <string_view>

// The key a name stands for ("F1", "Up", "PgDn", "Escape", "Break", …), 0 for no such name.
// With ignore_case, letters match in either case.
uint32_t key_by_name(std::string_view name, bool ignore_case);

// The name of a key, or nullptr for a key without one.
const char* key_name(uint32_t code);
