// A machine made for one test, and a program run on it under a script.
#include "tests/support/test_machine.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/machine/machine.h"
#if __has_include("platform/shell/shell.h")
#include "platform/shell/shell.h"
// Lets this file build with or without the shell; run_program installs the help program and
// program manager only when the macro is defined.
#define VR_TEST_HAVE_SHELL 1
#endif

namespace vrtest {
namespace {

namespace fs = std::filesystem;

// The cast to unsigned char matters for bytes above 127: toupper is undefined for negative values
// other than EOF.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Needs a started machine, since the target is its start directory and the copying goes through
// the DOS layer. A file already there is kept, so a test can write its own version before
// run_program.
void put_shipped_files(const machine::Program& program) {
  std::string start = machine::current().start;
  for (std::size_t i = 0; i < program.file_count; ++i) {
    std::string path = start + "\\" + program.files[i].name;
    if (dos::FILE* existing = dos::fopen(path.c_str(), "rb")) {
      dos::fclose(existing);
      continue;
    }
    if (dos::FILE* out = dos::fopen(path.c_str(), "wb")) {
      dos::fwrite(program.files[i].data, 1, program.files[i].size, out);
      dos::fclose(out);
    }
  }
}

}  // namespace

TestMachine::TestMachine(const MachineOptions& options) {
  std::string pattern = (fs::temp_directory_path() / "vrtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot make a temporary folder";
    return;
  }
  root_ = pattern;
  fs::create_directories(root_ / "c" / "VRLITE");
  fs::create_directories(root_ / "c" / "WINDOWS");
  fs::create_directories(root_ / "floppies");
  std::ofstream ini(machine_file());
  // extra_lines come last, after the [diskettes] section, so they should open with a section
  // header of their own unless they belong to that section.
  ini << "[machine]\nstart = C:\\VRLITE\nwindows = C:\\WINDOWS\nmemory = " << options.memory
      << "\nscreen = 640x480\n[drives]\nA = diskette 1.44M\nC = folder c\n[diskettes]\nfolder = floppies\n"
      << options.extra_lines << "\n";
  // Closed now so that the text is on disk before machine::load, or another process, reads it.
  ini.close();
  if (!options.start) return;

  machine::Machine m;
  if (!machine::load(machine_file(), m, error_)) return;
  if (!machine::start(m, error_)) return;
  machine::start_network();
  // ok() goes by an empty error_, so text left there by a successful start would count as failure.
  error_.clear();
  if (options.diskette) {
    std::string created;
    int result = machine::insert_blank('A', "1.44M", &created);
    if (result != 0) error_ = "cannot make a blank diskette: DOS error " + std::to_string(result);
  }
}

TestMachine::~TestMachine() {
  if (root_.empty()) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path TestMachine::host_path(const std::string& dos_path) const {
  // A path without the "C:\" prefix is taken from the root of C: as well.
  std::string rest = dos_path.size() > 3 && upper(dos_path.substr(0, 3)) == "C:\\" ? dos_path.substr(3) : dos_path;
  fs::path at = root_ / "c";
  std::stringstream parts(rest);
  std::string part;
  while (std::getline(parts, part, '\\')) {
    if (part.empty()) continue;
    // The name as given is the fallback; an entry that matches without regard to case replaces it.
    // So "c:\vrlite\new.txt" becomes c/VRLITE/new.txt. Once a part is missing, at is no longer a
    // directory and the remaining parts keep their spelling.
    fs::path next = at / part;
    std::error_code ec;
    if (fs::is_directory(at, ec)) {
      for (const fs::directory_entry& e : fs::directory_iterator(at, ec)) {
        if (upper(e.path().filename().string()) == upper(part)) {
          next = e.path();
          break;
        }
      }
    }
    at = next;
  }
  return at;
}

bool TestMachine::exists(const std::string& dos_path) const { return fs::exists(host_path(dos_path)); }

std::string TestMachine::read(const std::string& dos_path) const {
  std::ifstream in(host_path(dos_path), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces the whole content. The folder must exist already, as ofstream makes none.
void TestMachine::write(const std::string& dos_path, const std::string& bytes) const {
  std::ofstream out(host_path(dos_path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

void TestMachine::remove(const std::string& dos_path) const {
  std::error_code ignored;
  fs::remove(host_path(dos_path), ignored);
}

std::string TestMachine::diskette_image(char drive) const {
  for (const machine::DisketteStatus& d : machine::diskettes()) {
    if (d.letter != std::toupper(static_cast<unsigned char>(drive)) || d.image.empty()) continue;
    fs::path image = d.image;
    // A relative image name is resolved against the folder that the machine file names under
    // [diskettes].
    return (image.is_absolute() ? image : root_ / "floppies" / image).string();
  }
  return "";
}

RunResult run_program(const machine::Program& program, const std::string& script,
                      const ui::script::Options& options) {
  // Done before the reset below, while the machine is as the test left it; the files go to the
  // machine's start directory even when program.start names another.
  put_shipped_files(program);
  // A program run from a diskette starts there, as the launcher starts it.
  if (program.start) dos::detail::reset_state(program.start[0], program.start);
#ifdef VR_TEST_HAVE_SHELL
  shell::install_help();
  shell::install_program_manager();
#endif
  std::ostringstream log;
  RunResult result;
  result.exit_code = ui::script::run(program, script, log, options);
  result.log = log.str();
  return result;
}

}  // namespace vrtest
