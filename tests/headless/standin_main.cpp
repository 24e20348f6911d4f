// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner around the stand-in program, for tests of the command line.
#include "frontends/headless/runner.h"
#include "tests/headless/standin.h"

int main(int argc, char** argv) {
    return headless_main(argc, argv, standin_program);
}
