// The INI syntax shared by the machine file and the state file.
#include "platform/machine/ini.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace machine::detail {

namespace {
// Turns INI text into a flat list of key lines, each with its section and line number, and moves
// whole files between disk and strings. parse_ini cuts the comment from a line, trims it and takes
// it as a heading for the keys below it or as a key line. It stops at the first bad line, so out
// may already hold the pairs found before it.
std::string trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// Cuts a comment: ';' at the start or after a blank.
std::string strip_comment(const std::string& s) {
  // The blank before ';' tells a comment from a list: "C:\DOS;C:\WINDOWS" stays whole, while "4M ;
  // note" is cut to "4M ".
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] == ';' && (i == 0 || std::isspace(static_cast<unsigned char>(s[i - 1])))) return s.substr(0, i);
  return s;
}
}  // namespace

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool parse_ini(const std::string& text, std::vector<IniLine>& out, std::string* error) {
  std::istringstream in(text);
  std::string raw, section;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = trim(strip_comment(raw));
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) {
        if (error) *error = std::to_string(number) + ": bad section line \"" + line + "\"";
        return false;
      }
      section = lower(trim(line.substr(1, line.size() - 2)));
      continue;
    }
    // The first '=' divides the line, so "a = b=c" gives the key a and the value "b=c". An empty
    // value is accepted, an empty key is not.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos || trim(line.substr(0, eq)).empty()) {
      if (error) *error = std::to_string(number) + ": expected \"key = value\", found \"" + line + "\"";
      return false;
    }
    if (section.empty()) {
      if (error) *error = std::to_string(number) + ": key outside a [section]";
      return false;
    }
    out.push_back(IniLine{number, section, trim(line.substr(0, eq)), trim(line.substr(eq + 1))});
  }
  return true;
}

bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool write_file_atomic(const std::string& path, const std::string& text) {
  // The temporary file lies in the target's folder because rename cannot move a file between file
  // systems. The process id keeps the temporaries of two processes apart.
  std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace machine::detail
