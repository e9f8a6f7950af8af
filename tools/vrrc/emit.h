// Writes the C++ sources vrrc produces: a program's ResourceTable, and the
// table of files shipped beside a program.
#pragma once

#include <string>
#include <vector>

#include "tools/vrrc/script.h"

namespace vrrc {

// `const win::res::ResourceTable <symbol>` for `program`.
std::string emit_resources(const Script& script, const std::string& symbol, const std::string& program);

struct EmbeddedFile {
  std::string dos_name;  // "VRLITE.HLP"
  std::vector<unsigned char> bytes;
};
// `const machine::ShippedFile <symbol>[]` and `const std::size_t <symbol>_count`.
std::string emit_embedded(const std::vector<EmbeddedFile>& files, const std::string& symbol);

// A C++ string literal holding exactly `text` (any byte).
std::string cpp_literal(const std::string& text);

}  // namespace vrrc
