// The compiled form of a program's resource script.
//
// tools/vrrc turns a .rc file into a C++ source that defines one ResourceTable
// with these plain records; the windowing layer finds strings, dialog
// templates, menus, bitmaps and icons in it by name or number, as
// LoadString, DialogBox, LoadMenu, LoadBitmap and LoadIcon do.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win::res {

// A resource is named either by a string ("VRSTRTBU") or by a number (name null).
struct ResourceName {
  const char* name;  // upper case as written in the script, or null
  std::uint16_t id;  // when name is null
};

struct StringEntry {
  std::uint16_t id;
  const char* text;  // escapes of the script already applied (\r, \n, \t, \\, "")
};

// A control of a dialog template; coordinates in dialog units.
struct ControlTemplate {
  const char* class_name;  // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a registered class
  const char* text;        // caption; for ICON controls the icon's name
  std::int32_t id;
  std::int16_t x, y, cx, cy;
  std::uint32_t style;     // complete style bits (WS_CHILD | WS_VISIBLE and the statement's defaults included)
  std::uint32_t ex_style;
};

struct DialogTemplate {
  ResourceName name;
  std::uint32_t style;
  std::uint32_t ex_style;
  std::int16_t x, y, cx, cy;  // dialog units
  const char* caption;        // "" when none
  const char* menu;           // null when none
  const char* class_name;     // null: the dialog class
  const char* font_name;      // null when no FONT statement (then the system font)
  std::uint16_t font_size;
  const ControlTemplate* controls;
  std::size_t control_count;
};

struct MenuItemTemplate {
  const char* text;            // null for a separator
  std::uint16_t id;            // command id (0 for popups and separators)
  std::uint16_t flags;         // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_HELP ...
  const MenuItemTemplate* items;  // a popup's items
  std::size_t item_count;
};

struct MenuTemplate {
  ResourceName name;
  const MenuItemTemplate* items;
  std::size_t item_count;
};

// Pictures are stored decoded: width × height pixels, rows top-down, each
// pixel 0xAARRGGBB (alpha 0 = transparent, used by icons).
struct Image {
  ResourceName name;
  std::int32_t width;
  std::int32_t height;
  const std::uint32_t* pixels;
};

struct ResourceTable {
  const char* program;  // the program's name (its file is NAME.EXE)
  const StringEntry* strings;
  std::size_t string_count;  // sorted by id
  const DialogTemplate* dialogs;
  std::size_t dialog_count;
  const MenuTemplate* menus;
  std::size_t menu_count;
  const Image* bitmaps;
  std::size_t bitmap_count;
  const Image* icons;
  std::size_t icon_count;
};

}  // namespace win::res
