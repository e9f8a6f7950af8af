// The resource script as vrrc understands it: tokens with their places, the
// records a script describes, and the error every stage reports.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrrc {

// Every failure of the compiler: "FILE:LINE: message", exit status 1.
struct Error {
  std::string message;
};

struct Place {
  std::string file;
  int line = 0;
};

[[noreturn]] void fail(const Place& at, const std::string& message);

struct Token {
  enum class Kind { name, number, string, punct, directive, end };  // directive: the lexer's own
  Kind kind = Kind::end;
  std::string text;    // name as written, punctuation, a string with its escapes applied, a directive's line
  std::int64_t value = 0;  // numbers
  Place at;
};

struct Name {
  bool is_number = false;
  std::string text;  // upper case
  std::uint16_t id = 0;
};

struct Control {
  std::string class_name;
  std::string text;
  std::int32_t id = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
};

struct Dialog {
  Name name;
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  bool has_menu = false;
  std::string menu;
  bool has_class = false;
  std::string class_name;
  bool has_font = false;
  std::string font_name;
  std::uint16_t font_size = 0;
  std::vector<Control> controls;
};

struct MenuItem {
  bool separator = false;
  std::string text;
  std::uint16_t id = 0;
  std::uint16_t flags = 0;
  std::vector<MenuItem> items;  // a popup's items
};

struct Menu {
  Name name;
  std::vector<MenuItem> items;
};

struct Image {
  Name name;
  std::string path;  // as resolved against the script's folder
  std::int32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, top-down
};

struct Script {
  std::map<std::uint16_t, std::string> strings;
  std::vector<Dialog> dialogs;
  std::vector<Menu> menus;
  std::vector<Image> bitmaps;
  std::vector<Image> icons;
  std::vector<std::string> files_read;  // headers and pictures, for the depfile
};

}  // namespace vrrc
