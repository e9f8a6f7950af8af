// The shell programs of the machine that the programs talk to: the help
// program behind WinHelp.
#pragma once

namespace shell {

// Makes the help program answer WinHelp for the program that starts next on
// this thread (the launcher calls it before the program's WinMain).
void install_help();

}  // namespace shell
