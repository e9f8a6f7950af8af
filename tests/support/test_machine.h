// A machine made for one test, and a program run on it under a script.
//
// The machine lives in a fresh temporary folder: C: a host folder holding
// C:\VRLITE (the start directory) and C:\WINDOWS, A: a 1.44M diskette drive
// with a blank image in the diskette folder. The folder is removed when the
// TestMachine goes. Every test that needs a machine makes it here: tests of
// the program in this process, and tests that start the launcher in another
// process (start = false: only the folder and its machine file are made).
#pragma once

#include <filesystem>
#include <string>

#include "platform/machine/program.h"
#include "platform/ui/script/script.h"

namespace vrtest {

struct MachineOptions {
  std::string memory = "4M";
  bool diskette = true;      // a blank 1.44M image in A:
  std::string extra_lines;   // appended to the machine file (e.g. a [faults] section)
  bool start = true;         // load and start it in this process
};
// The usual machine without a diskette (quicker to make), with that memory size.
inline MachineOptions no_diskette(const std::string& memory = "4M") {
  MachineOptions options;
  options.memory = memory;
  options.diskette = false;
  return options;
}
// Only the folder and the machine file (A: empty), for a program started in
// another process or a machine this process starts itself.
inline MachineOptions file_only(const std::string& extra_lines = "") {
  MachineOptions options;
  options.diskette = false;
  options.start = false;
  options.extra_lines = extra_lines;
  return options;
}

class TestMachine {
 public:
  explicit TestMachine(const MachineOptions& options = {});
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::filesystem::path& root() const { return root_; }
  std::string machine_file() const { return (root_ / "machine.ini").string(); }
  // The machine's own folder for the locks and sockets of running programs.
  std::filesystem::path run_folder() const { return root_ / "machine.run"; }

  // The host file behind a path of C: ("C:\VRLITE\VORLANE.CFG"), found without
  // regard to case; a new name is spelt as given.
  std::filesystem::path host_path(const std::string& dos_path) const;
  bool exists(const std::string& dos_path) const;
  std::string read(const std::string& dos_path) const;  // "" when missing
  void write(const std::string& dos_path, const std::string& bytes) const;
  void remove(const std::string& dos_path) const;
  // The host file of the medium in a diskette drive ("" when the drive is
  // empty), for mtools and fsck.fat.
  std::string diskette_image(char drive) const;

 private:
  std::filesystem::path root_;
  std::string error_;
};

struct RunResult {
  int exit_code = -1;
  std::string log;
};

// Puts the program's shipped files into the start directory, installs the
// help program and runs the program under the script (ui::script::run).
RunResult run_program(const machine::Program& program, const std::string& script,
                      const ui::script::Options& options = {});

}  // namespace vrtest
