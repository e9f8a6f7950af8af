// Front ends: the launcher of a program with its options, the script runner
// (tests and unattended runs) and the web page server (people).
#pragma once

#include <ostream>
#include <string>

#include "platform/machine/program.h"

namespace ui {

// The launcher: parses --machine FILE, --ui web|script, --script FILE,
// --port N, --no-browser, starts the machine and runs the program's WinMain
// with an empty command line under the chosen front end. Returns the exit
// code, for main to return: the process ends with the launch.
int launch(int argc, char** argv, const machine::Program& program);

// Runs the program on the calling thread under the script front end with the
// given script (the text of a script file; relative paths in it are taken from
// the machine file's folder). The machine must have been started. Returns the
// program's exit code, or 1 when a step failed (the window tree is then written to log).
int run_script(const machine::Program& program, const std::string& script, std::ostream& log);

struct WebOptions {
  int port = 0;              // 0: a free port
  bool open_browser = true;  // open the address in the user's browser
  // false: print (and open) the address only once the program shows a window
  // (a second start, which usually just hands over to the first and ends).
  bool announce_at_once = true;
};
// Runs the program with the web front end: serves its screen on 127.0.0.1 and
// prints the address (with its secret) to standard output.
int run_web(const machine::Program& program, const WebOptions& options);

}  // namespace ui
