// The screen as the page receives it: the window tree, the drive tray and the
// count of beeps, as one JSON object. This is the page's whole protocol: the
// page draws from these keys alone and decodes no style bits.
//
//   screen    {w, h}: the screen's size in pixels
//   metrics   {caption, menu}: heights of a title bar and a menu bar;
//             mintrack: [w, h], the smallest a sizing frame is dragged to
//             (the program may ask for more; the server holds it there)
//   beeps     MessageBeep calls so far; beep: the type of the last one
//   tray      {drives: [{letter, capacity, image, protected}], images: [names
//             of the images folder], formats: [sizes of new blank diskettes]}
//   windows   every window, top-level ones from the bottom of the z-order up,
//             each followed by its children, with:
//     h, p, o      its handle, its parent's (0: top-level), its owner's
//     cls, id      its class name and control id
//     kind         how the page draws it: window, dialog, msgbox, minimized
//                  (top-level; minimized: an icon with its title under it);
//                  push, picture (owner-drawn), check, radio, group, edit,
//                  static, icon, fill, frame, list, combo, scrollbar, custom
//     role, name   its ARIA role (region, dialog, alertdialog, button (also
//                  a minimized window, named "TITLE (minimized)"),
//                  checkbox, radio, group, textbox, text, img, presentation,
//                  listbox, combobox, scrollbar) and accessible name (the text
//                  without mnemonics; a picture button's is its command's)
//     text         its text as shown (a password field's as stars only)
//     r, c         window and client rectangles, screen coordinates
//     style, ex    the raw style bits (for tests; the page does not read them)
//     en, vis      enabled, visible
//     foc, act     the focus; the active top-level window (only when true)
//     frame        top-level: {caption, sysmenu, sizable, minbox, maxbox,
//                  iconic (minimized: r is its icon), zoomed (maximized)}
//     clsicon      top-level: its class's icon, an image key ("i0")
//     mb, icon, sysmodal   a message box, its MB_ICON* value, system-modal
//     def, push    the default push button; a button held down
//     chk          a check box's or radio button's state: 0, 1 or 2 (mixed)
//     tristate, lefttext   three-state check box; text left of the box
//     password     an edit field that shows stars
//     align, wrap, prefix  static text: left|center|right, word wrap, & marks a mnemonic
//     shade        fill and frame statics: 0 black, 1 grey, 2 white
//     items, sel, top      list and combo lines, selected indexes, first line shown
//     drop, dropped        a drop-down combo box: where its list drops down
//                          (screen coordinates, over every window); it is down
//     multi, vscroll       a list of multiple selection; a vertical scroll bar
//     caret, ss, scroll    caret index; edit selection [start, end]; first character shown
//     wait         the hourglass is shown over it
//     menu         the menu bar: [{t, id, sep, gray, chk, help, items}]
//     pic          what it painted: [{k: fill|frame|rect|round|ellipse|line|
//                  text|icon|bitmap, r, pen, brush, cw, ch, t, tc, bc, bo,
//                  fmt, font, img, src, clip}] in client coordinates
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
  int min_track_width = 100, min_track_height = 28;  // the smallest frame drag
  std::uint64_t beeps = 0;  // MessageBeep calls so far
  unsigned last_beep = 0;   // its type
  std::vector<machine::DisketteStatus> diskettes;
  std::vector<std::string> images;
  std::vector<std::string> blank_formats;
};

// The snapshot in pieces, as the state slot keeps it so that a page is sent
// only what changed: each key of the object but the window list, written
// "\"key\":value" in the object's order, and each window's own object.
struct SnapshotParts {
  std::vector<std::string> fields;
  std::vector<std::string> windows;
};

// client_rect gives a window's client area in screen coordinates; image_key
// names a picture of the resources ("b3", "i0"; "" when unknown).
SnapshotParts snapshot_parts(const std::vector<win::frontend::WindowInfo>& tree, const ScreenFacts& screen,
                             const std::function<RECT(const win::frontend::WindowInfo&)>& client_rect,
                             const std::function<std::string(const win::res::Image*)>& image_key);
// The whole object: {fields..., "windows":[...]}.
std::string joined_json(const SnapshotParts& parts);
std::string snapshot_json(const std::vector<win::frontend::WindowInfo>& tree, const ScreenFacts& screen,
                          const std::function<RECT(const win::frontend::WindowInfo&)>& client_rect,
                          const std::function<std::string(const win::res::Image*)>& image_key);

// Handles travel as numbers.
std::uint64_t handle_number(HWND hwnd);
HWND handle_from_number(std::uint64_t number);

}  // namespace ui::web
