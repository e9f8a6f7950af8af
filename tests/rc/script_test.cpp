// Resource scripts compiled in memory: strings with their escapes, controls
// with the default styles of their statements, dialog options, menus and
// names from #define.
#include <gtest/gtest.h>

#include "platform/win/styles.h"
#include "tools/vrrc/parser.h"

namespace {

// Feeds small scripts, written as string literals, to the resource compiler and compares the
// parsed result with values worked out by hand. Every test goes through compile and gets its own
// Script by value, so the tests share no state and can run in any order. Within a test the element
// counts are asserted first, since the checks after them index into the vectors. The expected
// values also fix what the parser does with letter case, default bits and omitted fields.
vrrc::Script compile(const std::string& text) { return vrrc::compile_text("t.rc", text, "."); }

TEST(RcStrings, EscapesAndIds) {
  // Backslashes and quotes are doubled up for C++, so the script itself still holds \r, \101 and
  // the doubled quote, and it is the script compiler that decodes them. The entries also show that
  // the comma after an id may be left out.
  vrrc::Script s = compile(
      "#define IDS_A 5\n"
      "STRINGTABLE\n{\n"
      "  IDS_A, \"a\\r\\n\\tb\\\\c\\\"d\"\"e\"\n"
      "  2 \"\\101\\0617\"\n"
      "  1 + 2 | 8, \"\"\n"
      "}\n");
  // The third entry counts although its text is empty.
  ASSERT_EQ(s.strings.size(), 3u);
  EXPECT_EQ(s.strings.at(5), "a\r\n\tb\\c\"d\"e");
  EXPECT_EQ(s.strings.at(2), "A17");  // \101 is A, \061 is 1, then a plain 7
  // The id is an expression: 1 + 2 is 3, and 3 | 8 gives 11.
  EXPECT_EQ(s.strings.at(11), "");
}

struct ControlCase {
  const char* line;
  const char* class_name;
  // Compared as a whole, so an extra bit fails a row just as a missing one does.
  std::uint32_t style;
};

TEST(RcControls, DefaultStylesOfEachStatement) {
  // The bits that each statement here starts from, CONTROL included; only a NOT in the style field
  // removes them.
  constexpr std::uint32_t C = WS_CHILD | WS_VISIBLE;
  // Worked example: EDITTEXT starts with WS_BORDER and WS_TABSTOP; ES_UPPERCASE | NOT WS_BORDER
  // adds the first and clears the second, leaving C | WS_TABSTOP | ES_UPPERCASE. ES_LEFT is zero,
  // so leaving it out changes nothing. CONTROL gets no tab stop or group bit of its own, and a
  // known class such as "button" comes back in capitals while "VRGauge" keeps its spelling.
  const ControlCase cases[] = {
      {"PUSHBUTTON \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_PUSHBUTTON},
      {"DEFPUSHBUTTON \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {"CHECKBOX \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_CHECKBOX},
      {"AUTOCHECKBOX \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_AUTOCHECKBOX},
      {"RADIOBUTTON \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_RADIOBUTTON},
      {"AUTORADIOBUTTON \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_AUTORADIOBUTTON},
      {"STATE3 \"t\", 1, 0, 0, 9, 9", "BUTTON", C | WS_TABSTOP | BS_3STATE},
      {"GROUPBOX \"t\", 1, 0, 0, 9, 9", "BUTTON", C | BS_GROUPBOX},
      {"LTEXT \"t\", 1, 0, 0, 9, 9", "STATIC", C | WS_GROUP | SS_LEFT},
      {"CTEXT \"t\", 1, 0, 0, 9, 9", "STATIC", C | WS_GROUP | SS_CENTER},
      {"RTEXT \"t\", 1, 0, 0, 9, 9", "STATIC", C | WS_GROUP | SS_RIGHT},
      {"EDITTEXT 1, 0, 0, 9, 9", "EDIT", C | ES_LEFT | WS_BORDER | WS_TABSTOP},
      {"LISTBOX 1, 0, 0, 9, 9", "LISTBOX", C | LBS_NOTIFY | WS_BORDER},
      {"COMBOBOX 1, 0, 0, 9, 9", "COMBOBOX", C | CBS_SIMPLE | WS_TABSTOP},
      {"SCROLLBAR 1, 0, 0, 9, 9", "SCROLLBAR", C | SBS_HORZ},
      {"ICON \"I\", 1, 0, 0", "STATIC", C | SS_ICON},
      // Style fields add to the defaults; NOT takes bits away.
      {"LTEXT \"t\", 1, 0, 0, 9, 9, NOT WS_GROUP", "STATIC", C | SS_LEFT},
      {"EDITTEXT 1, 0, 0, 9, 9, ES_UPPERCASE | NOT WS_BORDER", "EDIT", C | WS_TABSTOP | ES_UPPERCASE},
      {"LISTBOX 1, 0, 0, 9, 9, LBS_MULTIPLESEL | WS_VSCROLL", "LISTBOX",
       C | LBS_NOTIFY | WS_BORDER | LBS_MULTIPLESEL | WS_VSCROLL},
      {"CONTROL \"t\", 1, \"button\", BS_OWNERDRAW, 0, 0, 9, 9", "BUTTON", C | BS_OWNERDRAW},
      {"CONTROL \"t\", 1, STATIC, SS_RIGHT | NOT WS_VISIBLE, 0, 0, 9, 9", "STATIC", WS_CHILD | SS_RIGHT},
      {"CONTROL \"t\", 1, \"VRGauge\", 0, 0, 0, 9, 9", "VRGauge", C},
  };
  for (const ControlCase& c : cases) {
    // All rows fail at the same source lines, so the trace tells which statement was at fault.
    SCOPED_TRACE(c.line);
    vrrc::Script s = compile(std::string("D DIALOG 0, 0, 10, 10\nBEGIN\n  ") + c.line + "\nEND\n");
    ASSERT_EQ(s.dialogs.size(), 1u);
    ASSERT_EQ(s.dialogs[0].controls.size(), 1u);
    EXPECT_EQ(s.dialogs[0].controls[0].class_name, c.class_name);
    EXPECT_EQ(s.dialogs[0].controls[0].style, c.style);
  }
}

TEST(RcDialogs, HeaderOptionsAndControlFields) {
  vrrc::Script s = compile(
      "#define IDC_NAME 314\n"
      "VRSTRTBU DIALOG 6, 18, 320, 200\n"
      "CAPTION \"Backup\"\n"
      "FONT 8, \"Helv\"\n"
      "MENU VorlaneMenu\n"
      "CLASS \"VRDlgClass\"\n"
      "BEGIN\n"
      "  EDITTEXT IDC_NAME, 10, 20, 100, 12\n"
      "  PUSHBUTTON \"&Help\", 110, -1, 2, 3, 4, WS_GROUP\n"
      "END\n"
      "Plain DIALOG 0, 0, 1, 1 BEGIN END\n"
      "Styled DIALOG 0, 0, 1, 1 STYLE WS_CHILD BEGIN END\n");
  ASSERT_EQ(s.dialogs.size(), 3u);
  // Refers into s, which must outlive it.
  const vrrc::Dialog& d = s.dialogs[0];
  EXPECT_EQ(d.name.text, "VRSTRTBU");
  EXPECT_EQ(d.caption, "Backup");
  EXPECT_TRUE(d.has_font);
  EXPECT_EQ(d.font_name, "Helv");
  EXPECT_EQ(d.font_size, 8);
  // The menu's name is folded to capitals, as a menu's own name is, so the two can be matched;
  // caption, font and class name keep their case.
  EXPECT_EQ(d.menu, "VORLANEMENU");
  EXPECT_EQ(d.class_name, "VRDlgClass");
  // Without STYLE: a bordered pop-up with a system menu; CAPTION and FONT add their bits.
  EXPECT_EQ(d.style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION | DS_SETFONT);
  EXPECT_EQ((std::tuple{d.x, d.y, d.cx, d.cy}), (std::tuple{6, 18, 320, 200}));
  ASSERT_EQ(d.controls.size(), 2u);
  EXPECT_EQ(d.controls[0].id, 314);
  EXPECT_EQ(d.controls[1].text, "&Help");
  // The coordinates follow the id 110, and the first one shows that a negative position keeps its
  // sign.
  EXPECT_EQ((std::tuple{d.controls[1].x, d.controls[1].y, d.controls[1].cx, d.controls[1].cy}),
            (std::tuple{-1, 2, 3, 4}));
  EXPECT_EQ(s.dialogs[1].style, WS_POPUP | WS_BORDER | WS_SYSMENU);
  EXPECT_FALSE(s.dialogs[1].has_font);
  // A STYLE option replaces the default style instead of adding to it: the pop-up, border and
  // system menu bits are gone.
  EXPECT_EQ(s.dialogs[2].style, WS_CHILD);
}

TEST(RcMenus, PopupsSeparatorsAndOptions) {
  vrrc::Script s = compile(
      "#define CMD_EXIT 125\n"
      "VorlaneMenu MENU\nBEGIN\n"
      "  POPUP \"&Utilities\"\n  BEGIN\n"
      "    MENUITEM \"&Backup...\", 172\n"
      "    MENUITEM SEPARATOR\n"
      "    MENUITEM \"E&xit...\", CMD_EXIT, GRAYED, CHECKED\n"
      "    MENUITEM \"Off\", 7, INACTIVE\n"
      "  END\n"
      "  POPUP \"&Help  \", HELP\n  {\n"
      "    POPUP \"More\" { MENUITEM \"x\", 9 }\n"
      "  }\n"
      "END\n");
  ASSERT_EQ(s.menus.size(), 1u);
  const auto& bar = s.menus[0].items;
  EXPECT_EQ(s.menus[0].name.text, "VORLANEMENU");
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].flags, MF_POPUP);
  // A separator takes a place in the list like any other item, hence four entries and CMD_EXIT at
  // index 2.
  ASSERT_EQ(bar[0].items.size(), 4u);
  EXPECT_EQ(bar[0].items[0].text, "&Backup...");
  EXPECT_EQ(bar[0].items[0].id, 172);
  EXPECT_TRUE(bar[0].items[1].separator);
  EXPECT_EQ(bar[0].items[1].flags, MF_SEPARATOR);
  EXPECT_EQ(bar[0].items[2].id, 125);
  EXPECT_EQ(bar[0].items[2].flags, MF_GRAYED | MF_CHECKED);
  // INACTIVE and GRAYED stay distinct: the first gives MF_DISABLED alone.
  EXPECT_EQ(bar[0].items[3].flags, MF_DISABLED);
  // The trailing blanks belong to the text and must not be trimmed.
  EXPECT_EQ(bar[1].text, "&Help  ");
  EXPECT_EQ(bar[1].flags, MF_POPUP | MF_HELP);
  ASSERT_EQ(bar[1].items.size(), 1u);
  EXPECT_EQ(bar[1].items[0].flags, MF_POPUP);
  // The inner count is not asserted, so at() is used: an empty popup throws instead of being read
  // out of bounds.
  EXPECT_EQ(bar[1].items[0].items.at(0).id, 9);
}

TEST(RcNames, NumbersDefinesAndCase) {
  vrrc::Script s = compile(
      "#define IDD_X 300\n"
      "// a comment /* not nested */\n"
      "/* a block\n   comment */ aboutBox DIALOG 0, 0, 1, 1 BEGIN END\n"
      "IDD_X DIALOG 0, 0, 1, 1 BEGIN END\n"
      "12 MENU BEGIN MENUITEM \"a\", 1 END\n");
  ASSERT_EQ(s.dialogs.size(), 2u);
  // aboutBox has no #define, so it stays a name and is folded to capitals; IDD_X below is replaced
  // by 300 and becomes a number.
  EXPECT_FALSE(s.dialogs[0].name.is_number);
  EXPECT_EQ(s.dialogs[0].name.text, "ABOUTBOX");
  EXPECT_TRUE(s.dialogs[1].name.is_number);
  EXPECT_EQ(s.dialogs[1].name.id, 300);
  ASSERT_EQ(s.menus.size(), 1u);
  EXPECT_TRUE(s.menus[0].name.is_number);
  EXPECT_EQ(s.menus[0].name.id, 12);
}

}  // namespace
