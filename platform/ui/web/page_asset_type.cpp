// MIME types of the page's files.
#include "platform/ui/web/page_assets.h"

namespace ui::web {

// Picks a file's MIME type from its name's ending, matched case-sensitively; an unknown ending
// gets the generic binary type, so the result is never null.
const char* page_asset_type(std::string_view name) {
  if (name.ends_with(".html")) return "text/html; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".png")) return "image/png";
  if (name.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace ui::web
