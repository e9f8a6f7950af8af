// Turns the tokens of a resource script into its records.
#pragma once

#include <string>
#include <vector>

#include "tools/vrrc/script.h"

namespace vrrc {

// Parses a whole script. Pictures named by BITMAP and ICON are read from
// `folder` (the script's own folder) and decoded.
Script parse_script(const std::vector<Token>& tokens, const std::string& folder);

// Convenience for tests and main: tokenize and parse a file or a text.
Script compile_file(const std::string& path);
Script compile_text(const std::string& name, const std::string& text, const std::string& folder);

}  // namespace vrrc
