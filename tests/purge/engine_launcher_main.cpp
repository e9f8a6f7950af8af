// The engine test program under the launcher, as a program of its own
// (build/tests/engine_launcher), for the browser tests.
#include "platform/ui/ui.h"
#include "tests/purge/engine_program.h"

int main(int argc, char** argv) { return ui::launch(argc, argv, enginetest::engine_program()); }
