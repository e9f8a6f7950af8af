// Resources of the running program: strings, icons (the program's and the
// system's), the module's name and version, and WinExec of the programs the
// machine knows.
#include <cstdlib>
#include <cstring>

#include "platform/dos/drive.h"
#include "platform/win/exec.h"
#include "platform/win/internal.h"

namespace win::detail {

namespace {

// Finds things in the running program's resource table and answers a few questions about the
// module itself. A caller's name is either a string or a small number packed into the pointer, and
// name_matches settles both forms for the image, dialog and menu searches. An HICON here is a
// pointer to an Image record, either in the table or in a small set painted on first request, so
// callers own nothing. The table is read from the kernel at the time of a call; while none is set,
// the searches simply find nothing.
bool name_matches(const win::res::ResourceName& n, LPCSTR name) {
  if (IS_INTRESOURCE(name)) return !n.name && n.id == static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name));
  if (!name) return false;
  // A string such as "#12" finds the resource numbered 12. The digits are compared as text, so
  // they must be written without leading zeros.
  if (name[0] == '#' && !n.name) return std::to_string(n.id) == name + 1;
  return n.name && iequals(n.name, name);
}

// The system's icons of message boxes, drawn here: 32 × 32, a coloured disc
// or triangle with a mark.
struct SystemIcon {
  std::uint32_t pixels[32 * 32];
  win::res::Image image;
};

void paint_icon(SystemIcon& icon, std::uint32_t color, char mark, bool triangle) {
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside;
      // The triangle widens one pixel to each side every two rows: row 2 holds only x = 16, row 29
      // runs from x = 2 to 29. The + 1 lets the left edge step out one row before the right one.
      // The disc is centred on 15.5, the middle of 0 to 31.
      if (triangle)
        inside = y >= 2 && y <= 29 && (x - 16) * 2 <= (y - 2) && (16 - x) * 2 <= (y - 2) + 1;
      else
        inside = (x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5) <= 15.0 * 15.0;
      std::uint32_t p = inside ? color : 0x00000000u;
      bool ink = false;
      if (inside) {
        switch (mark) {
          case '!': ink = (x >= 14 && x <= 17) && ((y >= 9 && y <= 21) || (y >= 24 && y <= 26)); break;
          case 'i': ink = (x >= 14 && x <= 17) && ((y >= 6 && y <= 9) || (y >= 12 && y <= 25)); break;
          case '?': ink = ((y >= 6 && y <= 8) && x >= 11 && x <= 20) || ((x >= 19 && x <= 21) && y >= 8 && y <= 14) ||
                          ((x >= 14 && x <= 17) && ((y >= 14 && y <= 19) || (y >= 22 && y <= 25))); break;
          // Two diagonal strokes, x = y and x + y = 31, each five pixels wide along a row and cut
          // off at 8 and 23 so that they stay clear of the rim.
          case 'x': ink = (std::abs(x - y) <= 2 || std::abs(x + y - 31) <= 2) && x >= 8 && x <= 23 && y >= 8 && y <= 23; break;
          default: break;
        }
      }
      icon.pixels[y * 32 + x] = ink ? 0xFFFFFFFFu : p;
    }
  }
  // The image points into the icon's own pixel array, so a painted SystemIcon must stay where it
  // is; system_icon keeps them in static storage.
  icon.image = win::res::Image{{nullptr, 0}, 32, 32, icon.pixels};
}

}  // namespace

// The first match wins. The result points into the caller's array and lives only as long as that
// does.
const win::res::Image* find_image(const win::res::Image* images, std::size_t count, LPCSTR name) {
  if (!images) return nullptr;
  for (std::size_t i = 0; i < count; ++i)
    if (name_matches(images[i].name, name)) return &images[i];
  return nullptr;
}

const win::res::DialogTemplate* find_dialog_template(LPCSTR name) {
  auto* r = kernel().resources;
  if (!r || !r->dialogs) return nullptr;
  for (std::size_t i = 0; i < r->dialog_count; ++i)
    if (name_matches(r->dialogs[i].name, name)) return &r->dialogs[i];
  return nullptr;
}

const win::res::MenuTemplate* find_menu_template(LPCSTR name) {
  auto* r = kernel().resources;
  if (!r || !r->menus) return nullptr;
  for (std::size_t i = 0; i < r->menu_count; ++i)
    if (name_matches(r->menus[i].name, name)) return &r->menus[i];
  return nullptr;
}

const win::res::Image* system_icon(UINT mb_icon) {
  static SystemIcon hand, question, exclamation, asterisk, application;
  static bool made = false;
  if (!made) {
    paint_icon(hand, 0xFFE00000u, 'x', false);
    paint_icon(question, 0xFF2040E0u, '?', false);
    paint_icon(exclamation, 0xFFE0C000u, '!', true);
    paint_icon(asterisk, 0xFF2040E0u, 'i', false);
    paint_icon(application, 0xFF808080u, 0, false);
    made = true;
  }
  switch (mb_icon & MB_ICONMASK) {
    case MB_ICONHAND: return &hand.image;
    case MB_ICONQUESTION: return &question.image;
    case MB_ICONEXCLAMATION: return &exclamation.image;
    case MB_ICONASTERISK: return &asterisk.image;
    // The application icon has no message box code, so LoadIcon asks for it with 0xFFFF. Masked,
    // that value equals none of the four cases and arrives here.
    default: return mb_icon == 0xFFFF ? &application.image : nullptr;
  }
}

namespace {
ExecHandler& exec_handler() {
  static ExecHandler handler;
  return handler;
}
}  // namespace

void set_exec_handler(ExecHandler handler) { exec_handler() = std::move(handler); }

}  // namespace win::detail

using namespace win::detail;

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so that an id without a text leaves an empty string behind.
  buffer[0] = 0;
  auto* r = kernel().resources;
  if (!r || !r->strings) return 0;
  // The table is sorted by id.
  std::size_t lo = 0, hi = r->string_count;
  // Closes in on the first entry whose id is not below the wanted one. With ids 10, 20, 30 and id
  // 20, hi drops to 1, lo rises to 1, and entry 1 is checked after the loop.
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (r->strings[mid].id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= r->string_count || r->strings[lo].id != id || !r->strings[lo].text) return 0;
  const char* text = r->strings[lo].text;
  // A size of 5 leaves room for four characters: "Window" becomes "Wind" and the result is 4.
  std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  // Without an instance the system's icons are tried first; a name that is none of them goes on to
  // the program's own table.
  if (!instance) {
    auto id = reinterpret_cast<std::uintptr_t>(name);
    if (name == IDI_HAND) return reinterpret_cast<HICON>(const_cast<win::res::Image*>(system_icon(MB_ICONHAND)));
    if (name == IDI_QUESTION) return reinterpret_cast<HICON>(const_cast<win::res::Image*>(system_icon(MB_ICONQUESTION)));
    if (name == IDI_EXCLAMATION)
      return reinterpret_cast<HICON>(const_cast<win::res::Image*>(system_icon(MB_ICONEXCLAMATION)));
    if (name == IDI_ASTERISK) return reinterpret_cast<HICON>(const_cast<win::res::Image*>(system_icon(MB_ICONASTERISK)));
    if (id == 32512) return reinterpret_cast<HICON>(const_cast<win::res::Image*>(system_icon(0xFFFF)));
  }
  auto* r = kernel().resources;
  if (!r) return nullptr;
  return reinterpret_cast<HICON>(const_cast<win::res::Image*>(find_image(r->icons, r->icon_count, name)));
}

// Nothing to free: the handles LoadIcon gives out point to static images or to table records.
BOOL DestroyIcon(HICON) { return TRUE; }

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  auto* r = kernel().resources;
  std::string program = r && r->program ? upper(r->program) : "PROGRAM";
  // The program lives in its directory, whatever the current one is now.
  std::string path = dos::detail::program_directory();
  if (path.empty() || path.back() != '\\') path += '\\';
  // File names have at most eight characters before the extension: LONGPROGRAM gives LONGPROG.EXE.
  path += program.substr(0, 8) + ".EXE";
  std::size_t n = std::min<std::size_t>(path.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

HINSTANCE GetModuleHandle(LPCSTR) { return kProgramInstance; }

// Windows 3.10 (low word: major 3, minor 10) on MS-DOS 5.00 (high word).
DWORD GetVersion() { return 0x05000A03u; }

UINT WinExec(LPCSTR command_line, UINT show) {
  auto& handler = exec_handler();
  // In Windows 2 means that the file was not found; a missing command line and a missing handler
  // both report it.
  if (!command_line) return 2;
  if (!handler) return 2;
  return handler(command_line, show);
}
