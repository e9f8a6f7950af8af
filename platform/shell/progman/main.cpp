// progman: Program Manager as a program of its own on a machine, so that a
// person can come back to the groups an installation made.
#include "platform/machine/program.h"
#include "platform/shell/shell.h"
#include "platform/ui/ui.h"

int main(int argc, char** argv) {
  machine::Program program{"progman", shell::progman_main, nullptr};
  return ui::launch(argc, argv, program);
}
