// Temporary machines for the web front end's tests and benchmark.
#include "tests/ui_web/test_machine.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace webtest {

// Sets up a machine's files in a temporary folder and takes them away again: make_test_machine
// records the folder in the TestMachine, whose destructor deletes the whole tree. An empty folder
// name means nothing was made, and nothing is removed. Removal errors go into an error_code, so
// the destructor does not throw on them.
TestMachine::~TestMachine() {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void make_test_machine(TestMachine& machine, const std::string& extra) {
  std::string templ = (std::filesystem::temp_directory_path() / "vrweb-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer.
  char* made = ::mkdtemp(templ.data());
  machine.folder = made != nullptr ? made : templ;
  std::filesystem::create_directories(machine.folder + "/c/VRLITE");
  std::filesystem::create_directories(machine.folder + "/c/WINDOWS");
  std::filesystem::create_directories(machine.folder + "/floppies");
  machine.file = machine.folder + "/test.ini";
  std::ofstream out(machine.file);
  // The extra text follows [diskettes], so a new section in it needs its own heading.
  out << "[machine]\nstart = C:\\VRLITE\nwindows = C:\\WINDOWS\nmemory = 4M\nscreen = 640x480\n"
         "[drives]\nA = diskette 1.44M\nC = folder c\n"
         "[diskettes]\nfolder = floppies\n"
      << extra;
}

}  // namespace webtest
