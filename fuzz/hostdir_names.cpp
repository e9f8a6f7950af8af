// Host names are outside input: whatever a folder holds, every host name gets
// a valid, unique 8.3 name, and a valid name that clashes with no other keeps
// its own. Input: names separated by '\n' (or '/', which no host name holds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/hostdir/hostdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  std::set<std::string> distinct;
  std::string current;
  for (size_t i = 0; i <= size; ++i) {
    if (i == size || data[i] == '\n' || data[i] == '/' || data[i] == 0) {
      if (!current.empty() && current != "." && current != ".." && distinct.insert(current).second)
        names.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  auto mapping = dos::hostdir::dos_names(names);
  if (mapping.size() != names.size()) std::abort();
  std::set<std::string> seen;
  for (size_t i = 0; i < mapping.size(); ++i) {
    const std::string& dos_name = mapping[i].second;
    if (mapping[i].first != names[i] || !dos::hostdir::is_valid_83(dos_name)) std::abort();
    for (char c : dos_name)
      if (c >= 'a' && c <= 'z') std::abort();
    if (!seen.insert(dos_name).second) std::abort();
  }
  // A valid name whose upper-case form no other host name shares keeps it.
  for (size_t i = 0; i < names.size(); ++i) {
    if (!dos::hostdir::is_valid_83(names[i])) continue;
    std::string upper = names[i];
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool clash = false;
    for (size_t j = 0; j < names.size() && !clash; ++j) {
      if (j == i || names[j].size() != upper.size()) continue;
      std::string other = names[j];
      for (char& c : other)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      clash = other == upper;
    }
    if (!clash && mapping[i].second != upper) std::abort();
  }
  return 0;
}
