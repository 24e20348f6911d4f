// The headless runner around the stand-in program, for tests of the command line.
#include "tests/tools/standin.h"
#include "tools/headless/runner.h"

int main(int argc, char** argv) {
    return headless_main(argc, argv, standin_program);
}
