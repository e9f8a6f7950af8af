// vrlite: hands the program to the launcher, which starts the machine and
// runs WinMain under the chosen front end.
#include "platform/machine/program.h"
#include "platform/ui/ui.h"
#include "vrlite/app/app.h"

extern const win::res::ResourceTable vrlite_resources;
// The help files shipped beside the program (embedded by the build).
extern const machine::ShippedFile vrlite_shipped_files[];
extern const std::size_t vrlite_shipped_files_count;

int main(int argc, char** argv) {
  machine::Program program{"vrlite", WinMain, &vrlite_resources, vrlite_shipped_files, vrlite_shipped_files_count};
  return ui::launch(argc, argv, program);
}
