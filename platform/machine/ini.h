// The INI syntax of machine and state files: [section] lines, key = value
// lines, comments from ';' (at the start or after a blank) or a leading '#'.
#pragma once

#include <string>
#include <vector>

namespace machine::detail {

struct IniLine {
  int number = 0;       // 1-based line number in the file
  std::string section;  // lower case
  std::string key;      // as written
  std::string value;    // trimmed, comment removed
};

// Parses text into its key lines; false with "LINE: message" in *error for a
// line that is neither a section, a key line, a comment nor blank.
bool parse_ini(const std::string& text, std::vector<IniLine>& out, std::string* error);

bool read_file(const std::string& path, std::string& out);
// Writes through a temporary file and a rename, so readers see the old or the new text.
bool write_file_atomic(const std::string& path, const std::string& text);

std::string lower(std::string s);
std::string upper(std::string s);

}  // namespace machine::detail
