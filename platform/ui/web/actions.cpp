// Checking and carrying out the page's requests: window input and the drive tray.
#include "platform/ui/web/actions.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/machine/machine.h"
#include "platform/ui/web/snapshot.h"
#include "platform/ui/web/text_encoding.h"
#include "platform/win/frontend.h"

namespace ui::web {
namespace {

using nlohmann::json;

// The mouse messages a page may send form one closed range, so a single range check in parse_input
// covers moves, buttons and double clicks.
constexpr UINT first_mouse_message = 0x0200;  // WM_MOUSEMOVE
constexpr UINT last_mouse_message = 0x0209;   // WM_MBUTTONDBLCLK
// The largest signed 16-bit value: mouse messages carry each client coordinate in a 16-bit half of
// lParam.
constexpr int max_coordinate = 32767;
// Counted in bytes of the UTF-8 request text, before any conversion.
constexpr std::size_t max_text = 4096;
// As many entries as there are distinct indexes from 0 to 32767, the range parse_input accepts.
constexpr std::size_t max_indexes = 32768;

// Reads an integer between low and high, both included. A missing optional member returns true and
// leaves out untouched, so the caller must set the default beforehand. A number written as 3.0 is
// not an integer to the JSON library and is refused.
bool get_int(const json& j, const char* name, long long low, long long high, long long& out, std::string& error,
             bool required = true) {
  auto it = j.find(name);
  if (it == j.end()) {
    if (!required) return true;
    error = std::string("missing ") + name;
    return false;
  }
  if (!it->is_number_integer()) {
    error = std::string(name) + " must be an integer";
    return false;
  }
  // Unsigned values are capped at high + 1 before the cast, since a huge one would turn negative
  // as long long and could land inside the range. With high 65535, 18446744073709551615 becomes
  // 65536 and is refused. This needs high to be at least -1 and below the long long maximum.
  long long v = it->is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(
                                               it->get<std::uint64_t>(), static_cast<std::uint64_t>(high) + 1))
                                         : it->get<long long>();
  if (v < low || v > high) {
    error = std::string(name) + " out of range";
    return false;
  }
  out = v;
  return true;
}

// A missing member counts as success and keeps the caller's default; a caller that must have the
// member has to look for it first, as parse_tray does for protect.
bool get_bool(const json& j, const char* name, bool& out, std::string& error) {
  auto it = j.find(name);
  if (it == j.end()) return true;
  if (!it->is_boolean()) {
    error = std::string(name) + " must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

// The member is always required, and a value of another type gets the same message as a missing
// one. An empty string is accepted.
bool get_string(const json& j, const char* name, std::string& out, std::string& error) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_string()) {
    error = std::string("missing text ") + name;
    return false;
  }
  out = it->get<std::string>();
  if (out.size() > max_text) {
    error = std::string(name) + " too long";
    return false;
  }
  return true;
}

bool is_top_level(const win::frontend::WindowInfo& info) { return info.parent == nullptr; }

struct BlankFormat {
  const char* name;
  std::uint64_t bytes;
};
// The only list of formats: blank_formats offers these names and blank_refusal takes the sizes
// from here. The sizes are whole images in bytes, for example 80 tracks * 2 sides * 18 sectors *
// 512 = 1474560 for 1.44M.
constexpr BlankFormat blank_table[] = {
    {"360K", 368640}, {"720K", 737280}, {"1.2M", 1228800}, {"1.44M", 1474560}, {"2.88M", 2949120},
};

// Guards limits, which set_tray_limits may replace while another thread reads it.
std::mutex limits_mutex;
TrayLimits limits;

// Why a new blank diskette may not be made now ("" when it may).
std::string blank_refusal(const std::string& format) {
  // Works on a copy, so the lock is not held during the folder listing and the disk query below.
  TrayLimits l;
  {
    std::lock_guard lock(limits_mutex);
    l = limits;
  }
  if (machine::images().size() >= l.max_images) {
    return "the images folder holds " + std::to_string(l.max_images) +
           " images already: remove some before making another";
  }
  // Stays 0 for a name not in the table; parse_tray has already refused such names.
  std::uint64_t bytes = 0;
  for (const BlankFormat& f : blank_table) {
    if (format == f.name) bytes = f.bytes;
  }
  // The folder is made with the first image: until then its nearest parent tells.
  std::filesystem::path folder = machine::current().diskette_folder;
  std::error_code ec;
  // Climbs until a folder exists. The root is its own parent path, so the last test keeps the loop
  // from running forever there.
  while (!std::filesystem::exists(folder, ec) && folder.has_parent_path() && folder != folder.parent_path()) {
    folder = folder.parent_path();
  }
  struct statvfs fs{};
  // If the query itself fails, the space check is skipped and no refusal comes from it.
  if (::statvfs(folder.c_str(), &fs) == 0) {
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize.
    std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    // The first test must come first: the values are unsigned, and free - bytes would wrap to a
    // huge number. With the default limits a 1.44M diskette needs 104857600 + 1474560 = 106332160
    // free bytes.
    if (free < bytes || free - bytes < l.min_free_bytes) {
      return "a new " + format + " diskette would leave less than " +
             std::to_string(l.min_free_bytes / (1024 * 1024)) + " MB free on this computer's disk";
    }
  }
  return "";
}

}  // namespace

// Built once, on the first call, so the returned reference stays valid for later calls.
const std::vector<std::string>& blank_formats() {
  static const std::vector<std::string> formats = [] {
    std::vector<std::string> names;
    for (const BlankFormat& f : blank_table) names.emplace_back(f.name);
    return names;
  }();
  return formats;
}

void set_tray_limits(const TrayLimits& l) {
  std::lock_guard lock(limits_mutex);
  limits = l;
}

// Checks the form of a request without touching a window; whether the window exists and takes
// input is left to perform_input. Members that the action doesn't use are ignored. On false, out
// may be partly filled and must not be carried out.
bool parse_input(const json& request, InputAction& out, std::string& error) {
  out = InputAction{};
  if (!request.is_object()) {
    error = "request must be an object";
    return false;
  }
  std::string action;
  if (!get_string(request, "action", action, error)) return false;
  static const std::pair<const char*, InputAction::Kind> kinds[] = {
      {"mouse", InputAction::Kind::mouse}, {"click", InputAction::Kind::click},
      {"dblclick", InputAction::Kind::dblclick}, {"key", InputAction::Kind::key},
      {"type", InputAction::Kind::type}, {"menu", InputAction::Kind::menu},
      {"select", InputAction::Kind::select}, {"move", InputAction::Kind::move},
      {"size", InputAction::Kind::size}, {"activate", InputAction::Kind::activate},
      {"syscommand", InputAction::Kind::syscommand}};
  auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) { return action == k.first; });
  if (kind == std::end(kinds)) {
    error = "unknown action";
    return false;
  }
  out.kind = kind->second;
  long long v = 0;
  bool hwnd_optional = out.kind == InputAction::Kind::key || out.kind == InputAction::Kind::type;
  // The upper bound is 2^53, up to which a JavaScript number holds every integer exactly. For key
  // and type a missing hwnd leaves v at 0, which perform_input resolves to the focused window.
  if (!get_int(request, "hwnd", 0, (1LL << 53), v, error, !hwnd_optional)) return false;
  out.hwnd = static_cast<std::uint64_t>(v);
  // The range above admits 0 for the sake of key and type, so the other actions need this extra
  // test.
  if (out.hwnd == 0 && !hwnd_optional) {
    error = "hwnd must not be 0";
    return false;
  }
  switch (out.kind) {
    case InputAction::Kind::mouse:
      if (!get_int(request, "message", first_mouse_message, last_mouse_message, v, error)) return false;
      out.message = static_cast<UINT>(v);
      if (!get_int(request, "x", -max_coordinate, max_coordinate, v, error)) return false;
      out.x = static_cast<int>(v);
      if (!get_int(request, "y", -max_coordinate, max_coordinate, v, error)) return false;
      out.y = static_cast<int>(v);
      // keys is optional and get_int leaves v alone when it is missing; without this reset the y
      // coordinate would be taken as key bits.
      v = 0;
      if (!get_int(request, "keys", 0, 0xFFFF, v, error, false)) return false;
      out.keys = static_cast<WPARAM>(v);
      return true;
    case InputAction::Kind::key:
      // Virtual key codes run from 1 to 254.
      if (!get_int(request, "vk", 1, 0xFE, v, error)) return false;
      out.vk = static_cast<unsigned>(v);
      return get_bool(request, "alt", out.alt, error) && get_bool(request, "shift", out.shift, error);
    case InputAction::Kind::type:
      if (!get_string(request, "text", out.text, error)) return false;
      // Converted here, after the length check, so perform_input hands the window text in the
      // programs' own encoding.
      out.text = from_utf8(out.text);
      return true;
    case InputAction::Kind::menu:
      if (!get_int(request, "id", 1, 0xFFFF, v, error)) return false;
      out.id = static_cast<unsigned>(v);
      return true;
    case InputAction::Kind::select: {
      auto it = request.find("indexes");
      // An empty list passes and yields no indexes. The size is checked before the loop, which
      // bounds the work and the memory for one request.
      if (it == request.end() || !it->is_array() || it->size() > max_indexes) {
        error = "indexes must be a list";
        return false;
      }
      for (const json& index : *it) {
        if (!index.is_number_integer() || index.get<long long>() < 0 || index.get<long long>() > 32767) {
          error = "bad index";
          return false;
        }
        out.indexes.push_back(index.get<int>());
      }
      return true;
    }
    case InputAction::Kind::size:
      if (!get_int(request, "edge", 1, 8, v, error)) return false;
      out.edge = static_cast<unsigned>(v);
      // A size request is a move request plus an edge, so the rectangle is read by the shared code
      // below.
      [[fallthrough]];
    case InputAction::Kind::move: {
      auto it = request.find("rect");
      if (it == request.end() || !it->is_array() || it->size() != 4) {
        error = "rect must be [left, top, right, bottom]";
        return false;
      }
      int r[4];
      for (int i = 0; i < 4; ++i) {
        const json& c = (*it)[static_cast<std::size_t>(i)];
        if (!c.is_number_integer() || c.get<long long>() < -max_coordinate || c.get<long long>() > max_coordinate) {
          error = "bad rect";
          return false;
        }
        r[i] = c.get<int>();
      }
      // Right and bottom must lie beyond left and top: [10, 10, 10, 50] has no width and is
      // refused.
      if (r[2] <= r[0] || r[3] <= r[1]) {
        error = "empty rect";
        return false;
      }
      out.rect = RECT{r[0], r[1], r[2], r[3]};
      return true;
    }
    case InputAction::Kind::syscommand: {
      // The title bar's boxes and the system menu box.
      static const std::pair<const char*, WPARAM> commands[] = {
          {"minimize", 0xF020 /* SC_MINIMIZE */}, {"maximize", 0xF030 /* SC_MAXIMIZE */},
          {"restore", 0xF120 /* SC_RESTORE */}, {"close", 0xF060 /* SC_CLOSE */}};
      std::string name;
      if (!get_string(request, "command", name, error)) return false;
      auto c = std::find_if(std::begin(commands), std::end(commands), [&](const auto& k) { return name == k.first; });
      if (c == std::end(commands)) {
        error = "unknown command";
        return false;
      }
      out.command = c->second;
      return true;
    }
    case InputAction::Kind::click:
    case InputAction::Kind::dblclick:
    case InputAction::Kind::activate:
      return true;
  }
  return true;
}

// Checks the form of a tray request; the drive's existence, the image name and the room for a
// blank are checked in perform_tray, when the action is carried out.
bool parse_tray(const json& request, TrayAction& out, std::string& error) {
  out = TrayAction{};
  if (!request.is_object()) {
    error = "request must be an object";
    return false;
  }
  std::string action, drive;
  if (!get_string(request, "action", action, error) || !get_string(request, "drive", drive, error)) return false;
  // The length test guards drive[0]. Either case is accepted and stored as a capital. The casts
  // matter because toupper is undefined for negative char values.
  if (drive.size() != 1 || std::toupper(static_cast<unsigned char>(drive[0])) < 'A' ||
      std::toupper(static_cast<unsigned char>(drive[0])) > 'Z') {
    error = "bad drive";
    return false;
  }
  out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  if (action == "insert") {
    out.kind = TrayAction::Kind::insert;
    return get_string(request, "image", out.image, error);
  }
  if (action == "eject") {
    out.kind = TrayAction::Kind::eject;
    return true;
  }
  if (action == "protect") {
    out.kind = TrayAction::Kind::protect;
    // get_bool would let a missing member pass as false, and the request would then take the
    // protection off instead of failing.
    if (request.find("on") == request.end()) {
      error = "missing on";
      return false;
    }
    return get_bool(request, "on", out.on, error);
  }
  if (action == "blank") {
    out.kind = TrayAction::Kind::blank;
    if (!get_string(request, "format", out.format, error)) return false;
    const auto& formats = blank_formats();
    if (std::find(formats.begin(), formats.end(), out.format) == formats.end()) {
      error = "unknown format";
      return false;
    }
    return true;
  }
  error = "unknown action";
  return false;
}

// Looks at the window again at the moment of the input, since it may have closed or been disabled
// after the page's request was made. A status of 404 means no such window, 409 that the window's
// state or the front end refused the input.
ActionResult perform_input(const InputAction& action) {
  namespace fe = win::frontend;
  HWND hwnd = handle_from_number(action.hwnd);
  // Reached with no handle for key and type requests that name no window: the focused window takes
  // the input, or else the active one.
  if (hwnd == nullptr) hwnd = fe::focus_window();
  if (hwnd == nullptr) hwnd = fe::active_window();
  if (hwnd == nullptr || !fe::is_window(hwnd)) return {404, "unknown window"};
  fe::WindowInfo info = fe::window_info(hwnd);
  if (!info.visible || !info.enabled) return {409, "window is disabled or hidden"};
  bool done = false;
  switch (action.kind) {
    case InputAction::Kind::mouse: done = fe::mouse(hwnd, action.message, action.x, action.y, action.keys); break;
    case InputAction::Kind::click: done = fe::click(hwnd); break;
    case InputAction::Kind::dblclick: done = fe::double_click(hwnd); break;
    case InputAction::Kind::key: done = fe::key(hwnd, action.vk, action.alt, action.shift); break;
    case InputAction::Kind::type: done = fe::type_text(hwnd, action.text); break;
    case InputAction::Kind::menu: done = fe::choose_menu(hwnd, action.id); break;
    case InputAction::Kind::select: done = fe::list_select(hwnd, action.indexes); break;
    case InputAction::Kind::move:
      // Moving, sizing, activating and system commands act on a frame, so child windows are turned
      // away before the front end is called.
      if (!is_top_level(info)) return {409, "only top-level windows move"};
      done = fe::move_window(hwnd, action.rect);
      break;
    case InputAction::Kind::size:
      if (!is_top_level(info)) return {409, "only top-level windows have a sizing frame"};
      done = fe::size_window(hwnd, action.edge, action.rect);
      break;
    case InputAction::Kind::activate:
      if (!is_top_level(info)) return {409, "only top-level windows come forward"};
      done = fe::activate(hwnd, false);  // a click on an icon leaves it an icon
      break;
    case InputAction::Kind::syscommand:
      if (!is_top_level(info)) return {409, "only top-level windows have a title bar"};
      done = fe::system_command(hwnd, action.command);
      break;
  }
  if (!done) return {409, "input refused"};
  return {200, "ok"};
}

// Carries out a request that parse_tray accepted. The drive must be one the machine lists; after
// that each action reports through error, where 0 means done.
ActionResult perform_tray(const TrayAction& action) {
  bool known = false;
  for (const machine::DisketteStatus& d : machine::diskettes()) known = known || d.letter == action.drive;
  if (!known) return {404, "no such diskette drive"};
  int error = 0;
  switch (action.kind) {
    case TrayAction::Kind::insert: {
      // Only images of the images folder, by name: the page never names a host path.
      std::vector<std::string> names = machine::images();
      // The name must equal a listed one exactly; only then is it joined to the folder to form a
      // path.
      if (std::find(names.begin(), names.end(), action.image) == names.end()) return {404, "no such image"};
      error = machine::insert(action.drive, machine::current().diskette_folder + "/" + action.image);
      break;
    }
    case TrayAction::Kind::eject: error = machine::eject(action.drive); break;
    case TrayAction::Kind::protect: error = machine::protect(action.drive, action.on); break;
    case TrayAction::Kind::blank: {
      // The limits are tested right before the image is made, as the folder and the free space may
      // change between requests.
      if (std::string why = blank_refusal(action.format); !why.empty()) return {409, why};
      std::string created;
      error = machine::insert_blank(action.drive, action.format, &created);
      break;
    }
  }
  if (error != 0) return {409, "DOS error " + std::to_string(error)};
  return {200, "ok"};
}

}  // namespace ui::web
