// The page's files (HTML, CSS, JavaScript modules), compiled into the program
// from platform/ui/web/page/ at build time.
#pragma once

#include <cstddef>
#include <string_view>

namespace ui::web {

struct PageAsset {
  const char* name;  // file name inside page/, "index.html"
  const unsigned char* data;
  std::size_t size;
};

// null when there is no such file.
const PageAsset* find_page_asset(std::string_view name);
// The MIME type for a file name by its extension.
const char* page_asset_type(std::string_view name);

}  // namespace ui::web
