// The machine's programs started by a running one (WinExec of a program file,
// a Program Manager item): each runs in a process of its own on the same
// machine, under the front end of the one that started it.
#pragma once

#include <map>
#include <ostream>
#include <string>

namespace ui::detail {

struct ChildLaunch {
  std::string machine_file;  // "" for the default machine
  bool script = false;       // the starting program runs under a script
  bool open_browser = true;
  std::map<std::string, std::string> scripts;  // program -> script file (script front end)
};
void set_child_launch(const ChildLaunch& launch);

// Starts build/PROGRAM beside this executable with the machine, the start
// directory and the front end; only the machine's own programs (vrlite,
// install, progman). False when it cannot be started.
bool start_child(const std::string& program, const std::string& start_directory);

// True for the names of the programs the build made for the machine (the only
// ones start_child starts); never for another file of the launcher's folder.
bool is_machine_program(const std::string& program);

// Waits for every program started so, writing "PROGRAM ended with exit code
// N" for each to log; 0 when all ended with 0... the last failing code otherwise.
int wait_children(std::ostream& log);

}  // namespace ui::detail
