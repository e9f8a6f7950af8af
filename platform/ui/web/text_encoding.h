// The programs' texts are 8-bit Windows (ANSI) text; the page speaks UTF-8.
#pragma once

#include <string>

namespace ui::web {

// Valid UTF-8 passes unchanged; anything else is read as Windows-1252.
std::string to_utf8(const std::string& text);
// UTF-8 to Windows-1252; characters it cannot hold are dropped.
std::string from_utf8(const std::string& text);

}  // namespace ui::web
