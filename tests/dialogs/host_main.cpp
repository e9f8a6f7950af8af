// The dialog host under the launcher (build/tests/dialog_host), for the browser test.
#include "platform/ui/ui.h"
#include "tests/dialogs/host_program.h"

int main(int argc, char** argv) { return ui::launch(argc, argv, dlgtest::host_program()); }
