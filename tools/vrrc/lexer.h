// Reads a resource script into tokens: comments removed, #include files read
// in place and #define names replaced by their values.
#pragma once

#include <string>
#include <vector>

#include "tools/vrrc/script.h"

namespace vrrc {

// Reads `path` (and what it includes). Headers read are appended to `files_read`.
std::vector<Token> tokenize_file(const std::string& path, std::vector<std::string>& files_read);
// The same over text already in memory; `name` is used in messages, `folder`
// is where its #include files are looked for.
std::vector<Token> tokenize_text(const std::string& name, const std::string& text, const std::string& folder,
                                 std::vector<std::string>& files_read);

}  // namespace vrrc
