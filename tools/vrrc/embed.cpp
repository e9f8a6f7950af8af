// Reading the files a program ships (help files) for the --embed mode.
#include "tools/vrrc/embed.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vrrc {

// Loads a host file together with the upper-case DOS name it will be shipped under. read_embedded
// has dos_name_of check the name before it opens the file, so a bad name is reported first. Both
// failures throw Error with the host path in front.
std::string dos_name_of(const std::string& host_path) {
  std::string base = std::filesystem::path(host_path).filename().string();
  std::string name;
  for (char c : base) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  auto valid = [](const std::string& part) {
    for (char c : part)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_-~!#$%&'@^`{}()", c))) return false;
    return true;
  };
  // The split is at the first dot, so "A.B.C" has the extension "B.C": three characters long, and
  // refused only by the search for a second dot.
  if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string::npos || !valid(stem) ||
      !valid(ext))
    throw Error{host_path + ": \"" + base + "\" is not a DOS 8.3 file name"};
  return name;
}

EmbeddedFile read_embedded(const std::string& host_path) {
  EmbeddedFile f;
  f.dos_name = dos_name_of(host_path);
  std::ifstream in(host_path, std::ios::binary);
  if (!in) throw Error{host_path + ": cannot open file"};
  f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return f;
}

}  // namespace vrrc
