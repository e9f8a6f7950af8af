// Internals of the machine shared by its files.
#pragma once

#include <string>

#include "platform/machine/machine.h"

namespace machine {

// NAME.state beside NAME.ini.
std::string state_file_of(const std::string& machine_file);
// Parses a machine file's text (m.folder set by the caller); false with "FILE:LINE: message".
bool parse_machine(const std::string& text, const std::string& file, Machine& m, std::string& error);
const DriveSpec* find_drive(const Machine& m, char letter);
// Reads the state file beside the machine file, when it exists, into m.media and m.protect.
void apply_state_file(Machine& m);
// The state file's text for the given media and protections.
std::string state_text(const Machine& m);

}  // namespace machine
