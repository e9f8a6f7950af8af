// The page's secret: 128 random bits from /dev/urandom, as 32 hex digits.
#pragma once

#include <string>

namespace ui::web {

// "" when no random bits could be read (the server then refuses to start).
std::string make_secret();

// Compares without stopping at the first difference.
bool same_secret(const std::string& a, const std::string& b);

}  // namespace ui::web
