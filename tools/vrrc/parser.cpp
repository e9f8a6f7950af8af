// Recursive-descent parser of the resource script subset: STRINGTABLE,
// DIALOG with its option statements and controls, MENU, BITMAP and ICON.
// Numeric and style expressions combine numbers, #define names, the window
// style names and IDOK-style ids with | + - ( ) ~, and NOT to take a bit away
// from a control's default style.
#include "tools/vrrc/parser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/win/styles.h"
#include "tools/vrrc/image.h"
#include "tools/vrrc/lexer.h"

namespace vrrc {
namespace {

// The 64-bit value holds both a negative id such as IDC_STATIC's -1 and a full 32-bit style mask
// as a positive number.
struct NamedValue {
  const char* name;
  std::int64_t value;
};

// Turns each entry of the shared style list into a table row, with the name spelled as a string,
// so a script name and its C++ constant cannot drift apart.
#define VR_STYLE_ENTRY(name, value) {#name, value},
constexpr NamedValue style_names[] = {
    VR_WIN_STYLES(VR_STYLE_ENTRY)
    // Dialog result ids every script may use.
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
    {"IDYES", 6}, {"IDNO", 7}, {"IDC_STATIC", -1},
};
#undef VR_STYLE_ENTRY

// Base bits of each row in control_kinds, and the default that a CONTROL statement's style field
// starts from.
constexpr std::uint32_t child = WS_CHILD | WS_VISIBLE;

// The control statements and the style each gives before its own style field.
struct ControlKind {
  // Must be upper case, since control() upper-cases the script's word before comparing.
  const char* keyword;
  const char* class_name;
  std::uint32_t style;
  // When false, control() goes from the keyword straight to the id and expects no quoted text
  // first.
  bool has_text;
};
constexpr ControlKind control_kinds[] = {
    {"PUSHBUTTON", "BUTTON", child | WS_TABSTOP | BS_PUSHBUTTON, true},
    {"DEFPUSHBUTTON", "BUTTON", child | WS_TABSTOP | BS_DEFPUSHBUTTON, true},
    {"CHECKBOX", "BUTTON", child | WS_TABSTOP | BS_CHECKBOX, true},
    {"AUTOCHECKBOX", "BUTTON", child | WS_TABSTOP | BS_AUTOCHECKBOX, true},
    {"RADIOBUTTON", "BUTTON", child | WS_TABSTOP | BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "BUTTON", child | WS_TABSTOP | BS_AUTORADIOBUTTON, true},
    {"STATE3", "BUTTON", child | WS_TABSTOP | BS_3STATE, true},
    {"AUTO3STATE", "BUTTON", child | WS_TABSTOP | BS_AUTO3STATE, true},
    {"GROUPBOX", "BUTTON", child | BS_GROUPBOX, true},
    {"LTEXT", "STATIC", child | WS_GROUP | SS_LEFT, true},
    {"CTEXT", "STATIC", child | WS_GROUP | SS_CENTER, true},
    {"RTEXT", "STATIC", child | WS_GROUP | SS_RIGHT, true},
    {"EDITTEXT", "EDIT", child | WS_TABSTOP | WS_BORDER | ES_LEFT, false},
    {"LISTBOX", "LISTBOX", child | WS_BORDER | LBS_NOTIFY, false},
    {"COMBOBOX", "COMBOBOX", child | WS_TABSTOP | CBS_SIMPLE, false},
    {"SCROLLBAR", "SCROLLBAR", child | SBS_HORZ, false},
    {"ICON", "STATIC", child | SS_ICON, true},
};

// control_class() matches these whatever the case and returns the upper-case spelling; as an
// unquoted class name, nothing else is accepted.
const char* const builtin_classes[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX", "SCROLLBAR"};

// Memory options that may follow a resource's type; they mean nothing here.
const std::set<std::string> load_options = {"PRELOAD", "LOADONCALL", "MOVEABLE", "FIXED",
                                            "DISCARDABLE", "PURE", "IMPURE"};

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// can hold for bytes above 127.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Result of an expression. NOT bits are kept apart from the set bits because the default style
// they are taken from is known only to style(), which combines the two.
struct Value {
  std::int64_t set = 0;    // bits or number
  std::uint32_t clear = 0;  // bits taken away with NOT
  // Needed besides `clear`: NOT 0 leaves `clear` at zero, yet number() must still reject it.
  bool has_not = false;
};

// Walks the token list once, with one token of lookahead, and gathers the results in script_. The
// list must not be empty and must finish with a Kind::end token, because that token is what stops
// the loops.
class Parser {
 public:
  // The tokens are held by reference and must outlive the parser; the folder is copied.
  Parser(const std::vector<Token>& tokens, const std::string& folder) : t_(tokens), folder_(folder) {}

  Script run() {
    while (!at_end()) statement();
    // The explicit move is needed because a member is not moved on return by itself. It leaves
    // script_ emptied, so run() is good for one call.
    return std::move(script_);
  }

 private:
  // --- tokens ---------------------------------------------------------------
  const Token& peek(std::size_t ahead = 0) const {
    // Clamped to the last token, so looking ahead from the end yields the end token again instead
    // of reading past the list.
    std::size_t i = std::min(pos_ + ahead, t_.size() - 1);
    return t_[i];
  }
  // Steps forward but stays put on the last token, so repeated calls at the end keep returning it.
  // The reference points into the token list and stays valid after later calls.
  const Token& take() {
    const Token& t = t_[pos_];
    if (pos_ + 1 < t_.size()) ++pos_;
    return t;
  }
  bool at_end() const { return peek().kind == Token::Kind::end; }
  // `w` must be given in upper case. Only unquoted names match, so the quoted text "END" does not
  // close a block.
  bool is_word(const Token& t, const char* w) const {
    return t.kind == Token::Kind::name && upper(t.text) == w;
  }
  bool is_punct(const Token& t, const char* p) const { return t.kind == Token::Kind::punct && t.text == p; }
  bool accept_punct(const char* p) {
    if (!is_punct(peek(), p)) return false;
    take();
    return true;
  }
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Token::Kind::end: return "end of file";
      case Token::Kind::string: return "string \"" + t.text + "\"";
      default: return "'" + t.text + "'";
    }
  }
  void expect_comma() {
    if (!accept_punct(",")) fail(peek().at, "expected ',' but found " + describe(peek()));
  }
  // `what` is worked into the error message, so it should read well after "expected".
  std::string expect_string(const char* what) {
    if (peek().kind != Token::Kind::string) fail(peek().at, std::string("expected ") + what + " in quotes but found " + describe(peek()));
    return take().text;
  }
  void expect_begin() {
    const Token& t = peek();
    if (is_word(t, "BEGIN") || is_punct(t, "{")) {
      take();
      return;
    }
    fail(t.at, "expected BEGIN but found " + describe(t));
  }
  // Consumes the closing END or } if it is next, and otherwise leaves the token for the caller's
  // loop body. Running out of tokens fails here, so an unclosed block is reported as such and not
  // as a bad item.
  bool accept_end() {
    const Token& t = peek();
    if (is_word(t, "END") || is_punct(t, "}")) {
      take();
      return true;
    }
    if (t.kind == Token::Kind::end) fail(t.at, "missing END");
    return false;
  }
  void skip_load_options() {
    while (peek().kind == Token::Kind::name && load_options.count(upper(peek().text))) take();
  }

  // --- expressions ----------------------------------------------------------
  std::int64_t primary() {
    const Token& t = take();
    if (t.kind == Token::Kind::number) return t.value;
    if (is_punct(t, "(")) {
      Value v = expression();
      // The caller gets a single number back, which has no room for bits to be cleared.
      if (v.has_not) fail(t.at, "NOT inside parentheses");
      if (!accept_punct(")")) fail(peek().at, "expected ')' but found " + describe(peek()));
      return v.set;
    }
    // The sign binds to the next primary only: -1 + 2 is (-1) + 2 = 1.
    if (is_punct(t, "-")) return -primary();
    // Cut to 32 bits and made positive: ~1 gives 0xFFFFFFFE, not -2, so it works as a mask but
    // falls outside the ranges number() is given here.
    if (is_punct(t, "~")) return static_cast<std::uint32_t>(~primary());
    if (t.kind == Token::Kind::name) {
      // Compared exactly as written, unlike keywords: WS_CHILD is found, ws_child is not.
      for (const NamedValue& n : style_names)
        if (t.text == n.name) return n.value;
      fail(t.at, "unknown name '" + t.text + "'");
    }
    // No return follows, so this relies on fail() not coming back, as do the other checks in this
    // class.
    fail(t.at, "expected a number but found " + describe(t));
  }

  // Works strictly left to right, with |, + and - of equal rank. So 1 | 1 + 1 is (1 | 1) + 1 = 2,
  // where C++ would give 3. It stops at the first token that is not an operator and leaves it
  // unread.
  Value expression() {
    Value v;
    bool first = true;
    for (;;) {
      // The first operand has no operator before it, so it is ORed into zero, which leaves its
      // value unchanged, negative numbers included.
      char op = '|';
      if (!first) {
        if (is_punct(peek(), "|")) op = '|';
        else if (is_punct(peek(), "+")) op = '+';
        else if (is_punct(peek(), "-")) op = '-';
        else break;
        take();
      }
      first = false;
      // Tested before primary(), which would look NOT up as a style name and fail. The operator in
      // front of NOT has no effect on the result.
      if (is_word(peek(), "NOT")) {
        take();
        // NOT covers one primary: in NOT WS_BORDER | WS_TABSTOP, the border is cleared and the tab
        // stop is set.
        v.clear |= static_cast<std::uint32_t>(primary());
        v.has_not = true;
        continue;
      }
      std::int64_t x = primary();
      if (op == '|') v.set = static_cast<std::int64_t>(static_cast<std::uint64_t>(v.set) | static_cast<std::uint64_t>(x));
      else if (op == '+') v.set += x;
      else v.set -= x;
    }
    return v;
  }

  // Reads an expression that must be a plain number from lo to hi, both included. `what` names the
  // field in messages.
  std::int64_t number(const char* what, std::int64_t lo, std::int64_t hi) {
    // Taken before parsing, so a range error points at the start of the expression and not at
    // whatever follows it.
    Place at = peek().at;
    Value v = expression();
    if (v.has_not) fail(at, std::string("NOT is not allowed in ") + what);
    if (v.set < lo || v.set > hi) fail(at, std::string(what) + " " + std::to_string(v.set) + " out of range");
    return v.set;
  }
  int coordinate() { return static_cast<int>(number("coordinate", -32768, 32767)); }

  // Clears last, so a NOT wins over both the defaults and the bits set in the same expression. For
  // example, defaults WS_CHILD | WS_VISIBLE with WS_BORDER | NOT WS_VISIBLE give WS_CHILD |
  // WS_BORDER. Only the low 32 bits of the value are kept.
  std::uint32_t style(std::uint32_t defaults) {
    Value v = expression();
    return (defaults | static_cast<std::uint32_t>(v.set)) & ~v.clear;
  }

  // --- resources ------------------------------------------------------------
  Name resource_name(const Token& t) {
    // Either the number or the text is filled in, never both. Text is upper-cased, so Main, MAIN
    // and "main" name the same resource.
    Name n;
    if (t.kind == Token::Kind::number) {
      if (t.value < 0 || t.value > 0xFFFF) fail(t.at, "resource number out of range");
      n.is_number = true;
      n.id = static_cast<std::uint16_t>(t.value);
    } else if (t.kind == Token::Kind::name || t.kind == Token::Kind::string) {
      n.text = upper(t.text);
    } else {
      fail(t.at, "expected a resource name but found " + describe(t));
    }
    return n;
  }

  // Gives one string for either form of name: 100 becomes "#100", while a text name is used as it
  // is. Dialogs store their menu, and icon controls their picture, in this form.
  static std::string name_key(const Name& n) { return n.is_number ? "#" + std::to_string(n.id) : n.text; }

  // The kind is part of the key, so a menu and a dialog may both be number 1 ("MENU:#1",
  // "DIALOG:#1"), but two menus may not.
  void check_unique(const char* kind, const Name& n, const Place& at) {
    std::string key = std::string(kind) + ":" + name_key(n);
    if (!seen_.insert(key).second) fail(at, std::string("duplicate ") + kind + " resource " + name_key(n));
  }

  // STRINGTABLE is tested first because it stands alone; the other statements put the resource's
  // name before its type. That makes the type the second token, which is checked before anything
  // is consumed.
  void statement() {
    const Token& first = peek();
    if (is_word(first, "STRINGTABLE")) {
      take();
      string_table();
      return;
    }
    const Token& kind = peek(1);
    // Blames the second token if the first could have been a resource name or number, otherwise
    // the first.
    if (kind.kind != Token::Kind::name) {
      if (first.kind == Token::Kind::name || first.kind == Token::Kind::number)
        fail(kind.at, "expected a resource type after " + describe(first) + " but found " + describe(kind));
      fail(first.at, "expected a resource statement but found " + describe(first));
    }
    std::string type = upper(kind.text);
    if (type != "DIALOG" && type != "MENU" && type != "BITMAP" && type != "ICON")
      fail(kind.at, "unsupported resource type '" + kind.text + "'");
    Place at = first.at;
    Name name = resource_name(take());
    take();
    skip_load_options();
    // Runs before the body is parsed, so a duplicate is reported at its name rather than after its
    // contents.
    check_unique(type.c_str(), name, at);
    if (type == "DIALOG") dialog(name);
    else if (type == "MENU") menu(name);
    else picture(name, type == "ICON");
  }

  void string_table() {
    skip_load_options();
    expect_begin();
    while (!accept_end()) {
      Place at = peek().at;
      std::int64_t id = number("string id", 0, 0xFFFF);
      // The comma between id and text is optional, so the result is ignored.
      accept_punct(",");
      std::string text = expect_string("the string's text");
      // All tables of a script fill this one map, so an id may not be repeated in a later
      // STRINGTABLE either.
      if (!script_.strings.emplace(static_cast<std::uint16_t>(id), text).second)
        fail(at, "duplicate string id " + std::to_string(id));
    }
  }

  // Reads the position and size, then option statements in whatever order they come, until a token
  // that is none of them, which must be BEGIN. A repeated option overwrites the earlier one.
  void dialog(const Name& name) {
    Dialog d;
    d.name = name;
    d.x = coordinate();
    expect_comma();
    d.y = coordinate();
    expect_comma();
    d.cx = coordinate();
    expect_comma();
    d.cy = coordinate();
    // has_style tells STYLE 0 from no STYLE at all. Both flags are acted on after the loop, so
    // that a STYLE line following CAPTION cannot wipe out the added bit.
    bool has_style = false, has_caption = false;
    std::uint32_t style_bits = 0;
    for (;;) {
      const Token& t = peek();
      if (is_word(t, "STYLE")) {
        take();
        style_bits = style(0);
        has_style = true;
      } else if (is_word(t, "EXSTYLE")) {
        take();
        d.ex_style = style(0);
      } else if (is_word(t, "CAPTION")) {
        take();
        d.caption = expect_string("the caption");
        has_caption = true;
      } else if (is_word(t, "FONT")) {
        take();
        d.font_size = static_cast<std::uint16_t>(number("font size", 1, 0xFFFF));
        expect_comma();
        d.font_name = expect_string("the font name");
        d.has_font = true;
      } else if (is_word(t, "MENU")) {
        take();
        const Token& m = take();
        if (m.kind != Token::Kind::name && m.kind != Token::Kind::string && m.kind != Token::Kind::number)
          fail(m.at, "expected a menu name but found " + describe(m));
        Name mn = resource_name(m);
        // Stored as a key such as "#5" or "MAIN". Whether such a menu exists is not checked here,
        // so it may be defined later in the script.
        d.menu = name_key(mn);
        d.has_menu = true;
      } else if (is_word(t, "CLASS")) {
        take();
        const Token& c = take();
        if (c.kind != Token::Kind::name && c.kind != Token::Kind::string)
          fail(c.at, "expected a class name but found " + describe(c));
        // Keeps the script's spelling, unlike the menu name, which is upper-cased.
        d.class_name = c.text;
        d.has_class = true;
      } else {
        break;
      }
    }
    // A dialog without a STYLE line is a bordered pop-up with a system menu.
    d.style = has_style ? style_bits : (WS_POPUP | WS_BORDER | WS_SYSMENU);
    if (has_caption) d.style |= WS_CAPTION;
    // Windows reads a font from a dialog template only when this bit is set, so a FONT line has to
    // bring it along.
    if (d.has_font) d.style |= DS_SETFONT;
    expect_begin();
    while (!accept_end()) d.controls.push_back(control());
    script_.dialogs.push_back(std::move(d));
  }

  // An unquoted name must be one of the built-in classes, which catches misspellings. A quoted one
  // may be a class the program registers itself and is passed on unchanged.
  std::string control_class(const Token& t) {
    if (t.kind != Token::Kind::name && t.kind != Token::Kind::string)
      fail(t.at, "expected a class name but found " + describe(t));
    std::string u = upper(t.text);
    for (const char* b : builtin_classes)
      if (u == b) return u;
    if (t.kind == Token::Kind::name) fail(t.at, "unknown control class '" + t.text + "'");
    return t.text;
  }

  // Handles two layouts. CONTROL names its class and has its style before the position; the
  // shorthand keywords take class and default style from control_kinds and have an optional style
  // after the size.
  Control control() {
    const Token& kw = take();
    if (kw.kind != Token::Kind::name) fail(kw.at, "expected a control statement but found " + describe(kw));
    std::string word = upper(kw.text);
    Control c;
    if (word == "CONTROL") {
      c.text = expect_string("the control's text");
      expect_comma();
      // The range admits 16-bit ids written as signed or unsigned. The number is kept as written:
      // -1 stays -1 and 65535 stays 65535. Repeated ids are accepted, as labels often share
      // IDC_STATIC.
      c.id = static_cast<std::int32_t>(number("control id", -32768, 65535));
      expect_comma();
      c.class_name = control_class(take());
      expect_comma();
      c.style = style(child);
      expect_comma();
      c.x = coordinate();
      expect_comma();
      c.y = coordinate();
      expect_comma();
      c.cx = coordinate();
      expect_comma();
      c.cy = coordinate();
      if (accept_punct(",")) c.ex_style = style(0);
      return c;
    }
    const ControlKind* kind = nullptr;
    for (const ControlKind& k : control_kinds)
      if (word == k.keyword) kind = &k;
    if (!kind) fail(kw.at, "unknown control statement '" + kw.text + "'");
    c.class_name = kind->class_name;
    if (kind->has_text) {
      // An icon's text is the name of a picture, so ICON 5 gives "#5". A quoted name is
      // upper-cased below to match how icon resources are keyed.
      if (word == "ICON" && peek().kind != Token::Kind::string) {
        Name icon = resource_name(take());
        c.text = name_key(icon);
      } else {
        c.text = expect_string("the control's text");
        if (word == "ICON") c.text = upper(c.text);
      }
      expect_comma();
    }
    c.id = static_cast<std::int32_t>(number("control id", -32768, 65535));
    expect_comma();
    c.x = coordinate();
    expect_comma();
    c.y = coordinate();
    // Set before the optional fields, so that a statement ending early still has its kind's style.
    c.style = kind->style;
    if (word == "ICON") {
      // ICON text, id, x, y [, cx, cy [, style [, exstyle]]]: the icon sizes itself.
      if (accept_punct(",")) {
        c.cx = coordinate();
        expect_comma();
        c.cy = coordinate();
        if (accept_punct(",")) {
          c.style = style(kind->style);
          if (accept_punct(",")) c.ex_style = style(0);
        }
      }
      return c;
    }
    expect_comma();
    c.cx = coordinate();
    expect_comma();
    c.cy = coordinate();
    if (accept_punct(",")) {
      // Starts from the kind's style, not from zero: EDITTEXT with NOT WS_BORDER keeps its tab
      // stop and loses only the border.
      c.style = style(kind->style);
      if (accept_punct(",")) c.ex_style = style(0);
    }
    return c;
  }

  // Reads options separated by commas or just by spaces. It peeks past a comma before consuming
  // it: an unknown word after a comma is an error, while one without a comma ends the list and is
  // left for menu_items().
  std::uint16_t menu_options() {
    std::uint16_t flags = 0;
    for (;;) {
      bool comma = is_punct(peek(), ",");
      const Token& t = peek(comma ? 1 : 0);
      std::uint16_t f = 0;
      if (is_word(t, "GRAYED")) f = MF_GRAYED;
      else if (is_word(t, "INACTIVE")) f = MF_DISABLED;
      else if (is_word(t, "CHECKED")) f = MF_CHECKED;
      else if (is_word(t, "HELP")) f = MF_HELP;
      else if (is_word(t, "MENUBARBREAK")) f = MF_MENUBARBREAK;
      else if (is_word(t, "MENUBREAK")) f = MF_MENUBREAK;
      else if (comma) fail(t.at, "unknown menu option " + describe(t));
      else return flags;
      if (comma) take();
      take();
      flags = static_cast<std::uint16_t>(flags | f);
    }
  }

  // Reads one BEGIN ... END block. A POPUP calls this again for its own block, so menus nest to
  // whatever depth the script has and each level consumes its own END.
  std::vector<MenuItem> menu_items() {
    std::vector<MenuItem> items;
    expect_begin();
    while (!accept_end()) {
      const Token& kw = take();
      MenuItem item;
      if (is_word(kw, "POPUP")) {
        item.text = expect_string("the popup's text");
        // The popup's options must be read before its block, since they stand between its text and
        // BEGIN.
        item.flags = static_cast<std::uint16_t>(MF_POPUP | menu_options());
        item.items = menu_items();
      } else if (is_word(kw, "MENUITEM")) {
        if (is_word(peek(), "SEPARATOR")) {
          take();
          item.separator = true;
          item.flags = MF_SEPARATOR;
        } else {
          item.text = expect_string("the item's text");
          expect_comma();
          item.id = static_cast<std::uint16_t>(number("menu command id", 0, 0xFFFF));
          item.flags = menu_options();
        }
      } else {
        fail(kw.at, "expected POPUP or MENUITEM but found " + describe(kw));
      }
      items.push_back(std::move(item));
    }
    return items;
  }

  void menu(const Name& name) {
    Menu m;
    m.name = name;
    m.items = menu_items();
    script_.menus.push_back(std::move(m));
  }

  void picture(const Name& name, bool icon) {
    const Token& f = peek();
    if (f.kind != Token::Kind::string) fail(f.at, "expected the picture's file name in quotes but found " + describe(f));
    take();
    Image image;
    image.name = name;
    std::filesystem::path p = std::filesystem::path(f.text);
    // Relative names are looked up from the folder passed to the parser, not from the current
    // directory.
    if (p.is_relative()) p = std::filesystem::path(folder_) / p;
    image.path = p.lexically_normal().string();
    std::ifstream in(image.path, std::ios::binary);
    if (!in) fail(f.at, "cannot open picture file \"" + f.text + "\"");
    // Reads raw bytes, with no whitespace skipped. The extra parentheses keep this from being
    // parsed as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Recorded so that the depfile can list the picture, and a changed picture triggers a rebuild.
    script_.files_read.push_back(image.path);
    Picture pic;
    std::string error;
    bool ok = icon ? decode_ico(bytes, pic, error) : decode_bmp(bytes, pic, error);
    if (!ok) fail(f.at, "\"" + f.text + "\": " + error);
    image.width = pic.width;
    image.height = pic.height;
    image.pixels = std::move(pic.pixels);
    (icon ? script_.icons : script_.bitmaps).push_back(std::move(image));
  }

  const std::vector<Token>& t_;
  // Index of the next token; take() keeps it within the list.
  std::size_t pos_ = 0;
  std::string folder_;
  Script script_;
  // Keys made by check_unique(), covering the named resources but not strings, whose ids are
  // checked in the map itself.
  std::set<std::string> seen_;
};

}  // namespace

// The parser lives only for this call, so the tokens need not outlast it.
Script parse_script(const std::vector<Token>& tokens, const std::string& folder) {
  return Parser(tokens, folder).run();
}

Script compile_text(const std::string& name, const std::string& text, const std::string& folder) {
  std::vector<std::string> headers;
  std::vector<Token> tokens = tokenize_text(name, text, folder, headers);
  Script s = parse_script(tokens, folder);
  // Parsing has already listed the pictures, so the headers are put in front of them.
  s.files_read.insert(s.files_read.begin(), headers.begin(), headers.end());
  return s;
}

Script compile_file(const std::string& path) {
  std::vector<std::string> headers;
  std::vector<Token> tokens = tokenize_file(path, headers);
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name such as app.rc has an empty parent path; "." makes the folder explicit.
  if (folder.empty()) folder = ".";
  Script s = parse_script(tokens, folder);
  s.files_read.insert(s.files_read.begin(), headers.begin(), headers.end());
  return s;
}

}  // namespace vrrc
