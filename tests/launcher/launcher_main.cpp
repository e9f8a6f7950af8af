// The test program under the launcher, as a program of its own (build/tests/web_launcher).
#include "platform/ui/ui.h"
#include "tests/ui_web/test_program.h"

int main(int argc, char** argv) { return ui::launch(argc, argv, webtest::test_program()); }
