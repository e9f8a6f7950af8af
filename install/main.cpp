// install: hands the program to the launcher, which starts the machine and
// runs WinMain under the chosen front end.
#include "install/install.h"
#include "platform/machine/program.h"
#include "platform/ui/ui.h"

extern const win::res::ResourceTable install_resources;

int main(int argc, char** argv) {
  machine::Program program{"install", WinMain, &install_resources};
  program.start = "A:\\";  // run from the first distribution diskette
  return ui::launch(argc, argv, program);
}
