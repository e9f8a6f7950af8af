// Turning the window tree into the JSON the page draws.
#include "platform/ui/web/snapshot.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/ui/web/text_encoding.h"

namespace ui::web {
namespace {

using nlohmann::json;

json rect_json(const RECT& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

// Texts come from files and users: never let bad bytes stop the page.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

const char* op_kind(win::frontend::DrawOp::Kind kind) {
  using K = win::frontend::DrawOp::Kind;
  switch (kind) {
    case K::fill_rect: return "fill";
    case K::frame_rect: return "frame";
    case K::rectangle: return "rect";
    case K::round_rect: return "round";
    case K::ellipse: return "ellipse";
    case K::line: return "line";
    case K::text: return "text";
    case K::icon: return "icon";
    case K::bitmap: return "bitmap";
  }
  return "fill";
}

json menu_json(const std::vector<win::frontend::MenuItemInfo>& items) {
  json out = json::array();
  for (const auto& item : items) {
    json m = {{"t", to_utf8(item.text)}, {"id", item.id}};
    if (item.separator) m["sep"] = true;
    if (item.grayed) m["gray"] = true;
    if (item.checked) m["chk"] = true;
    if (item.help) m["help"] = true;
    if (item.popup) m["items"] = menu_json(item.items);
    out.push_back(std::move(m));
  }
  return out;
}

// Window styles the snapshot reads, so that the page never has to.
constexpr DWORD caption_bits = 0x00C00000, sysmenu_bit = 0x00080000, thickframe_bit = 0x00040000,
                minimize_bit = 0x00020000, maximize_bit = 0x00010000, vscroll_bit = 0x00200000;
constexpr DWORD button_lefttext = 0x20, edit_password = 0x20, static_noprefix = 0x80;
constexpr DWORD list_multiple = 0x0008, list_extended = 0x0800;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A label as read aloud: mnemonics' & taken out ("&&" is one &), a trailing
// "..." and blanks dropped.
std::string plain_label(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out.push_back(text[i]);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  std::size_t b = out.find_first_not_of(' ');
  return b == std::string::npos ? "" : out.substr(b);
}

// The text of the menu command of this id in any window's menu ("" when none):
// what an owner-drawn picture button of that command is called.
std::string command_text(const std::vector<win::frontend::MenuItemInfo>& items, int id) {
  for (const auto& item : items) {
    if (item.popup) {
      if (std::string t = command_text(item.items, id); !t.empty()) return t;
    } else if (!item.separator && static_cast<int>(item.id) == id) {
      return item.text;
    }
  }
  return "";
}

bool is_field(const win::frontend::WindowInfo& w) {
  const std::string cls = upper(w.class_name);
  return cls == "EDIT" || cls == "LISTBOX" || cls == "COMBOBOX";
}

// A field is named by what its dialog lays out before it: the nearest text
// with a word in it ("Source:"), the group box it opens ("Files Newer Than"),
// or the push button right before it that fills it in ("&Destination").
// Texts that only separate fields ("/", ":") and empty ones are passed over,
// and the fields of a row (month, day, year) share the label of the first.
std::string field_label(const win::frontend::WindowInfo& w, const std::vector<win::frontend::WindowInfo>& tree) {
  std::size_t at = 0;
  while (at < tree.size() && &tree[at] != &w) ++at;
  bool next_to_field = true;  // the window just before the field
  for (std::size_t i = at; i-- > 0;) {
    const auto& other = tree[i];
    if (other.parent != w.parent) continue;
    const std::string cls = upper(other.class_name);
    const DWORD type = other.style & 0x0F;
    if (cls == "STATIC" && type <= 2) {
      if (std::any_of(other.text.begin(), other.text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return plain_label(other.text);
      next_to_field = false;
      continue;
    }
    if (is_field(other)) {
      next_to_field = false;
      continue;
    }
    if (cls == "BUTTON" && type == 7) return plain_label(other.text);
    if (cls == "BUTTON" && (type == 0 || type == 1) && next_to_field) return plain_label(other.text);
    break;
  }
  return "";
}

// What a message box's icon tells (its MB_ICON* value), as read aloud.
std::string message_icon_name(unsigned icon) {
  switch (icon & 0xF0) {
    case 0x10: return "Stop";
    case 0x20: return "Question";
    case 0x30: return "Warning";
    case 0x40: return "Information";
    default: return "";
  }
}

// What a window is, as the page draws it and as assistive tools hear it:
// kind (how to draw), role (ARIA), name and states as plain fields.
void describe(const win::frontend::WindowInfo& w, const std::vector<win::frontend::WindowInfo>& tree, json& j) {
  const std::string cls = upper(w.class_name);
  const DWORD type = w.style & 0x0F;
  std::string kind, role, name = plain_label(w.text);
  if (w.parent == nullptr) {
    kind = w.is_message_box ? "msgbox" : cls == "#32770" ? "dialog" : "window";
    role = w.is_message_box ? "alertdialog" : cls == "#32770" ? "dialog" : "region";
    name = w.text;
    if (w.minimized) {
      // An icon on the desktop, opened by a double click or Enter.
      kind = "minimized";
      role = "button";
      name = w.text + " (minimized)";
    }
    j["frame"] = {{"caption", (w.style & caption_bits) == caption_bits},
                  {"sysmenu", (w.style & sysmenu_bit) != 0},
                  {"sizable", (w.style & thickframe_bit) != 0},
                  {"minbox", (w.style & minimize_bit) != 0},
                  {"maxbox", (w.style & maximize_bit) != 0},
                  {"iconic", w.minimized},
                  {"zoomed", w.maximized}};
  } else if (cls == "BUTTON") {
    if (type == 0x0B || (!w.picture.empty() && type != 7)) {
      kind = "picture";
      role = "button";
      for (const auto& other : tree) {
        if (other.parent != nullptr || other.menu.empty()) continue;
        if (std::string t = plain_label(command_text(other.menu, w.id)); !t.empty()) {
          name = t;
          break;
        }
      }
    } else if (type == 0 || type == 1) {
      kind = "push";
      role = "button";
    } else if (type == 7) {
      kind = "group";
      role = "group";
    } else if (type == 4 || type == 9) {
      kind = "radio";
      role = "radio";
    } else {
      kind = "check";
      role = "checkbox";
      if (type == 5 || type == 6) j["tristate"] = true;
    }
    if ((w.style & button_lefttext) != 0) j["lefttext"] = true;
  } else if (cls == "EDIT") {
    kind = "edit";
    role = "textbox";
    if ((w.style & edit_password) != 0) j["password"] = true;
  } else if (cls == "STATIC") {
    if (type == 3) {
      // A message box's icon says what kind of message it is; a dialog's
      // icon only decorates it (its text is a resource name such as "ICON1").
      kind = "icon";
      const win::frontend::WindowInfo* box = nullptr;
      for (const auto& other : tree)
        if (other.hwnd == w.parent && other.is_message_box) box = &other;
      name = box ? message_icon_name(box->icon) : "";
      role = name.empty() ? "presentation" : "img";
    } else if (type >= 4 && type <= 9) {
      kind = type <= 6 ? "fill" : "frame";
      role = "presentation";
      j["shade"] = (type - 4) % 3;  // black, grey, white
      name.clear();
    } else {
      kind = "static";
      role = "text";
      j["align"] = type == 1 ? "center" : type == 2 ? "right" : "left";
      j["wrap"] = type != 0x0B && type != 0x0C;
      if ((w.style & static_noprefix) != 0) name = w.text;
    }
    if ((w.style & static_noprefix) == 0 && type != 3) j["prefix"] = true;
  } else if (cls == "LISTBOX") {
    kind = "list";
    role = "listbox";
    if ((w.style & (list_multiple | list_extended)) != 0) j["multi"] = true;
    if ((w.style & vscroll_bit) != 0) j["vscroll"] = true;
  } else if (cls == "COMBOBOX") {
    kind = "combo";
    role = "combobox";
  } else if (cls == "SCROLLBAR") {
    kind = "scrollbar";
    role = "scrollbar";
  } else {
    kind = "custom";  // a class of the program's own: its picture
    role = "img";
  }
  if (cls == "BUTTON" && type == 0x0B) j["prefix"] = false;
  bool field = role == "textbox" || role == "listbox" || role == "combobox";
  if (field) name.clear();  // what a field holds is its value, not its name
  if (name.empty() && field) name = field_label(w, tree);
  if (name.empty() && role != "presentation" && role != "text" && role != "group") {
    name = (role == "button" ? "Button " : role == "img" ? "Picture " : "Field ") + std::to_string(w.id);
  }
  j["kind"] = kind;
  j["role"] = role;
  j["name"] = to_utf8(name);
}

}  // namespace

std::uint64_t handle_number(HWND hwnd) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)); }
HWND handle_from_number(std::uint64_t number) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number)); }

SnapshotParts snapshot_parts(const std::vector<win::frontend::WindowInfo>& tree, const ScreenFacts& screen,
                             const std::function<RECT(const win::frontend::WindowInfo&)>& client_rect,
                             const std::function<std::string(const win::res::Image*)>& image_key) {
  SnapshotParts parts;
  parts.windows.reserve(tree.size());
  for (const auto& w : tree) {
    json j = {
        {"h", handle_number(w.hwnd)},
        {"p", handle_number(w.parent)},
        {"o", handle_number(w.owner)},
        {"cls", w.class_name},
        {"id", w.id},
        {"text", to_utf8(w.text)},
        {"r", rect_json(w.rect)},
        {"c", rect_json(client_rect(w))},
        {"style", w.style},
        {"ex", w.ex_style},
        {"en", w.enabled},
        {"vis", w.visible},
    };
    describe(w, tree, j);
    // A password field never shows its text, not even to the page.
    if (j.value("password", false)) j["text"] = std::string(w.text.size(), '*');
    if (w.focused) j["foc"] = true;
    if (w.active) j["act"] = true;
    if (w.is_message_box) j["mb"] = true;
    if (w.system_modal) j["sysmodal"] = true;
    if (w.icon != 0) j["icon"] = w.icon;
    if (w.class_icon != nullptr) {
      if (std::string key = image_key(w.class_icon); !key.empty()) j["clsicon"] = key;
    }
    if (w.is_default) j["def"] = true;
    if (w.check != 0) j["chk"] = w.check;
    if (w.pushed) j["push"] = true;
    if (w.hourglass) j["wait"] = true;
    if (!w.items.empty() || !w.selected.empty()) {
      json items = json::array();
      for (const auto& item : w.items) items.push_back(to_utf8(item));
      j["items"] = std::move(items);
      j["sel"] = w.selected;
      j["top"] = w.top_index;
    }
    if (w.drop_rect.right > w.drop_rect.left) {
      j["drop"] = rect_json(w.drop_rect);
      if (w.dropped) j["dropped"] = true;
    }
    j["caret"] = w.caret;
    if (w.sel_start != w.sel_end) j["ss"] = json::array({w.sel_start, w.sel_end});
    if (w.scroll != 0) j["scroll"] = w.scroll;
    if (!w.menu.empty()) j["menu"] = menu_json(w.menu);
    if (!w.picture.empty()) {
      json ops = json::array();
      for (const auto& op : w.picture) {
        json o = {{"k", op_kind(op.kind)}, {"r", rect_json(op.rect)}};
        if (op.kind == win::frontend::DrawOp::Kind::round_rect) {
          o["cw"] = op.corner_w;
          o["ch"] = op.corner_h;
        }
        o["pen"] = op.pen_null ? json(nullptr) : json(op.pen);
        o["brush"] = op.brush_null ? json(nullptr) : json(op.brush);
        if (op.kind == win::frontend::DrawOp::Kind::text) {
          o["t"] = to_utf8(op.text);
          o["tc"] = op.text_color;
          o["bc"] = op.back_color;
          o["bo"] = op.back_opaque;
          o["fmt"] = op.format;
          o["font"] = op.font;
        }
        if (op.image != nullptr) o["img"] = image_key(op.image);
        if (op.src_x != 0 || op.src_y != 0 || op.src_w != 0 || op.src_h != 0) {
          o["src"] = json::array({op.src_x, op.src_y, op.src_w, op.src_h});
        }
        if (op.clipped) o["clip"] = rect_json(op.clip);
        ops.push_back(std::move(o));
      }
      j["pic"] = std::move(ops);
    }
    parts.windows.push_back(dump(j));
  }
  json drives = json::array();
  for (const auto& d : screen.diskettes) {
    drives.push_back({{"letter", std::string(1, d.letter)},
                      {"capacity", d.capacity},
                      {"image", to_utf8(d.image)},
                      {"protected", d.write_protected}});
  }
  // In the order of the keys of a JSON object dumped whole, the window list last.
  const std::pair<const char*, json> fields[] = {
      {"beep", screen.last_beep},
      {"beeps", screen.beeps},
      {"metrics",
       {{"caption", screen.caption_height},
        {"menu", screen.menu_height},
        {"mintrack", json::array({screen.min_track_width, screen.min_track_height})}}},
      {"screen", {{"w", screen.width}, {"h", screen.height}}},
      {"tray", {{"drives", std::move(drives)}, {"images", screen.images}, {"formats", screen.blank_formats}}},
  };
  for (const auto& [key, value] : fields) parts.fields.push_back(dump(json(key)) + ":" + dump(value));
  return parts;
}

std::string joined_json(const SnapshotParts& parts) {
  std::size_t size = 16;
  for (const auto& f : parts.fields) size += f.size() + 1;
  for (const auto& w : parts.windows) size += w.size() + 1;
  std::string out;
  out.reserve(size);
  out += '{';
  for (const auto& f : parts.fields) out += f + ',';
  out += "\"windows\":[";
  for (std::size_t i = 0; i < parts.windows.size(); ++i) {
    if (i > 0) out += ',';
    out += parts.windows[i];
  }
  out += "]}";
  return out;
}

std::string snapshot_json(const std::vector<win::frontend::WindowInfo>& tree, const ScreenFacts& screen,
                          const std::function<RECT(const win::frontend::WindowInfo&)>& client_rect,
                          const std::function<std::string(const win::res::Image*)>& image_key) {
  return joined_json(snapshot_parts(tree, screen, client_rect, image_key));
}

}  // namespace ui::web
