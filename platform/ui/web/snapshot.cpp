// Turning the window tree into the JSON the page draws.
#include "platform/ui/web/snapshot.h"

#include <nlohmann/json.hpp>

#include "platform/ui/web/text_encoding.h"

namespace ui::web {
namespace {

using nlohmann::json;

json rect_json(const RECT& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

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

}  // namespace

std::uint64_t handle_number(HWND hwnd) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)); }
HWND handle_from_number(std::uint64_t number) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(number)); }

std::string snapshot_json(const std::vector<win::frontend::WindowInfo>& tree, const ScreenFacts& screen,
                          const std::function<RECT(const win::frontend::WindowInfo&)>& client_rect,
                          const std::function<std::string(const win::res::Image*)>& image_key) {
  json windows = json::array();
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
    if (w.focused) j["foc"] = true;
    if (w.active) j["act"] = true;
    if (w.is_message_box) j["mb"] = true;
    if (w.system_modal) j["sysmodal"] = true;
    if (w.icon != 0) j["icon"] = w.icon;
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
    windows.push_back(std::move(j));
  }
  json drives = json::array();
  for (const auto& d : screen.diskettes) {
    drives.push_back({{"letter", std::string(1, d.letter)},
                      {"capacity", d.capacity},
                      {"image", to_utf8(d.image)},
                      {"protected", d.write_protected}});
  }
  json out = {
      {"screen", {{"w", screen.width}, {"h", screen.height}}},
      {"metrics", {{"caption", screen.caption_height}, {"menu", screen.menu_height}}},
      {"beeps", screen.beeps},
      {"beep", screen.last_beep},
      {"windows", std::move(windows)},
      {"tray", {{"drives", std::move(drives)}, {"images", screen.images}, {"formats", screen.blank_formats}}},
  };
  // Texts come from files and users: never let bad bytes stop the page.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace ui::web
