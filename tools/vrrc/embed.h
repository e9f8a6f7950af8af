// The --embed mode of vrrc: files shipped beside a program, under their DOS names.
#pragma once

#include <string>

#include "tools/vrrc/emit.h"

namespace vrrc {

// The DOS name of a host file: its base name in upper case, which must be a
// valid 8.3 name. Throws Error otherwise.
std::string dos_name_of(const std::string& host_path);
EmbeddedFile read_embedded(const std::string& host_path);

}  // namespace vrrc
