// What the page may ask of the program: input to a window and the drive
// tray's diskette actions. Requests are checked on the server thread
// (parse_*), then carried out on the UI thread (perform_*), where the window
// handles and states are looked at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/win/wintypes.h"

namespace ui::web {

struct ActionResult {
  int status = 200;     // HTTP status: 200 done, 404 unknown window, 409 refused
  std::string message;  // for the log and the page
};

struct InputAction {
  enum class Kind { mouse, click, dblclick, key, type, menu, select, move, size, activate, syscommand } kind = Kind::click;
  std::uint64_t hwnd = 0;  // 0 for key and type: the focused window
  UINT message = 0;        // mouse
  int x = 0, y = 0;        // mouse, client coordinates
  WPARAM keys = 0;         // mouse: MK_* bits
  unsigned vk = 0;         // key
  bool alt = false, shift = false;
  std::string text;        // type (UTF-8 from the page)
  unsigned id = 0;         // menu command
  std::vector<int> indexes;  // select
  RECT rect{};             // move, size: the window's new rectangle
  unsigned edge = 0;       // size: the frame's edge dragged, WMSZ_LEFT (1) … WMSZ_BOTTOMRIGHT (8)
  WPARAM command = 0;      // syscommand: "minimize", "maximize", "restore", "close" as SC_*
};

struct TrayAction {
  enum class Kind { insert, eject, protect, blank } kind = Kind::eject;
  char drive = 'A';
  std::string image;   // insert: a name of the images folder
  std::string format;  // blank: 360K 720K 1.2M 1.44M 2.88M
  bool on = false;     // protect
};

// false with a reason when the request is malformed.
bool parse_input(const nlohmann::json& request, InputAction& out, std::string& error);
bool parse_tray(const nlohmann::json& request, TrayAction& out, std::string& error);

// On the UI thread.
ActionResult perform_input(const InputAction& action);
ActionResult perform_tray(const TrayAction& action);

// The sizes of new blank diskettes.
const std::vector<std::string>& blank_formats();

// A page may make blank diskettes only while the images folder holds fewer
// than max_images images and the host's disk keeps min_free_bytes free
// after the new one.
struct TrayLimits {
  std::size_t max_images = 200;
  std::uint64_t min_free_bytes = 100ull * 1024 * 1024;
};
void set_tray_limits(const TrayLimits& limits);  // for tests

}  // namespace ui::web
