// Cursors: the arrow and the hourglass as state the front end shows
// (WindowInfo::hourglass), set with SetCursor.
#include "platform/win/internal.h"

namespace win::detail {

namespace {
// Stand-in handles of the system cursors.
HCURSOR system_cursor(std::uintptr_t id) { return reinterpret_cast<HCURSOR>(0x7F000000u + id); }
}  // namespace

void reset_cursor() {
  auto& k = kernel();
  k.cursor = system_cursor(32512);
  k.cursor_count = 0;
}

bool cursor_is_hourglass() { return kernel().cursor == system_cursor(32514); }

}  // namespace win::detail

using namespace win::detail;

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance || !IS_INTRESOURCE(name)) return nullptr;
  auto id = reinterpret_cast<std::uintptr_t>(name);
  if (id < 32512 || id > 32650) return nullptr;
  return system_cursor(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
  auto& k = kernel();
  HCURSOR old = k.cursor;
  if (old != cursor) {
    k.cursor = cursor;
    notify_change();
  }
  return old;
}

HCURSOR GetCursor() { return kernel().cursor; }

int ShowCursor(BOOL show) {
  auto& k = kernel();
  k.cursor_count += show ? 1 : -1;
  return k.cursor_count;
}
