// The screen as the page receives it: the window tree, the drive tray and the
// count of beeps, as one JSON object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/win/frontend.h"

namespace ui::web {

struct ScreenFacts {
  int width = 640;
  int height = 480;
  int caption_height = 20;  // title bar
  int menu_height = 18;     // menu bar
  std::uint64_t beeps = 0;  // MessageBeep calls so far
  unsigned last_beep = 0;   // its type
  std::vector<machine::DisketteStatus> diskettes;
  std::vector<std::string> images;
  std::vector<std::string> blank_formats;
};

// client_rect gives a window's client area in screen coordinates; image_key
// names a picture of the resources ("b3", "i0"; "" when unknown).
std::string snapshot_json(const std::vector<win::frontend::WindowInfo>& tree, const ScreenFacts& screen,
                          const std::function<RECT(const win::frontend::WindowInfo&)>& client_rect,
                          const std::function<std::string(const win::res::Image*)>& image_key);

// Handles travel as numbers.
std::uint64_t handle_number(HWND hwnd);
HWND handle_from_number(std::uint64_t number);

}  // namespace ui::web
