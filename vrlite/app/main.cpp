// vrlite: hands the program to the launcher, which starts the machine and
// runs WinMain under the chosen front end.
#include "platform/machine/program.h"
#include "platform/ui/ui.h"
#include "vrlite/app/app.h"

extern const win::res::ResourceTable vrlite_resources;
// The help files shipped beside the program (embedded by the build); weak so
// that the program still links in a tree that embeds none.
extern const machine::ShippedFile vrlite_shipped_files[] __attribute__((weak));
extern const std::size_t vrlite_shipped_files_count __attribute__((weak));

int main(int argc, char** argv) {
  const bool shipped = &vrlite_shipped_files_count != nullptr;
  machine::Program program{"vrlite", WinMain, &vrlite_resources, shipped ? vrlite_shipped_files : nullptr,
                           shipped ? vrlite_shipped_files_count : 0};
  return ui::launch(argc, argv, program);
}
