// The shell programs of the machine that the programs talk to: the help
// program behind WinHelp, and Program Manager with WinExec of the machine's
// programs.
#pragma once

#include <functional>
#include <string>

#include "platform/win/wintypes.h"

namespace shell {

// Makes the help program answer WinHelp for the program that starts next on
// this thread (the launcher calls it before the program's WinMain).
void install_help();

// Makes WinExec start Program Manager ("PROGMAN", in this program run) and
// the machine's programs named by program files on its drives.
void install_program_manager();
// Starts a program of the machine (its name, "app" for APP.EXE, and the DOS directory
// to start in); false when it cannot. Without one, WinExec of a program file
// answers "file not found".
using ProgramStarter = std::function<bool(const std::string& program, const std::string& start_directory)>;
void set_program_starter(ProgramStarter starter);
// After the program's WinMain returned: Program Manager, when the program
// started it, goes on until its window is closed.
void run_session();
// Program Manager as a program of its own (build/progman).
int PASCAL progman_main(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show);

}  // namespace shell
