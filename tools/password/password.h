// The password of a network share for the command-line tools: typed without
// echo at a terminal, else read as one line from standard input, which keeps
// it off the command line (where other users of the computer can see it).
#pragma once

#include <string>

namespace tools {

// Asks for the password of network_name ("\\SERVER\SHARE"), with the
// question on standard error at a terminal; one line of standard input
// otherwise ("" at its end).
std::string ask_password(const std::string& network_name);

// Wipes a string that may have held a password.
void scrub(std::string& s);

}  // namespace tools
