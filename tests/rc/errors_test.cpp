// What vrrc refuses, each with the file and line of the fault.
#include <gtest/gtest.h>

#include "tools/vrrc/parser.h"

namespace {

// Compiles deliberately broken resource scripts with vrrc::compile_text and checks the vrrc::Error
// each one throws. One test walks a table pairing a script with the start of its message; the
// other pulls in fixture files through #include and checks which file the message names. A compile
// that returns normally counts as a failure in both.
struct ErrorCase {
  const char* script;
  const char* message;  // expected "FILE:LINE: ..." prefix and words
};

TEST(RcErrors, FileLineAndReason) {
  const ErrorCase cases[] = {
      {"STRINGTABLE\nBEGIN\n  1 \"never closed\nEND\n", "t.rc:3: unterminated string"},
      {"STRINGTABLE\nBEGIN\n  1 \"bad \\q escape\"\nEND\n", "t.rc:3: unknown escape '\\q'"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "t.rc:4: duplicate string id 1"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n", "t.rc:3: missing END"},
      {"\n\nX ACCELERATORS\nBEGIN\nEND\n", "t.rc:3: unsupported resource type 'ACCELERATORS'"},
      {"D DIALOG 1, 2, 3\nBEGIN\nEND\n", "t.rc:2: expected ',' but found 'BEGIN'"},
      {"D DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1, WS_NOSUCH\nEND\n",
       "t.rc:3: unknown name 'WS_NOSUCH'"},
      {"D DIALOG 0, 0, 1, 1\nBEGIN\n  BUTTONX \"a\", 1, 0, 0, 1, 1\nEND\n",
       "t.rc:3: unknown control statement 'BUTTONX'"},
      {"D DIALOG 0, 0, 1, 1\nBEGIN\n  CONTROL \"a\", 1, WIDGET, 0, 0, 0, 1, 1\nEND\n",
       "t.rc:3: unknown control class 'WIDGET'"},
      {"D DIALOG 0, 0, 1, 1 BEGIN END\nd DIALOG 0, 0, 1, 1 BEGIN END\n", "t.rc:2: duplicate DIALOG resource D"},
      {"D DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP\nBEGIN\n  EDITTEXT NOT 4, 0, 0, 1, 1\nEND\n",
       "t.rc:4: NOT is not allowed in control id"},
      {"M MENU\nBEGIN\n  MENUITEM \"a\", 1, BOLD\nEND\n", "t.rc:3: unknown menu option 'BOLD'"},
      {"M MENU\nBEGIN\n  MENUITEM \"a\", 1,, GRAYED\nEND\n", "t.rc:3: unknown menu option ','"},
      {"/* open\n\ncomment", "t.rc:1: unterminated comment"},
      {"#include \"missing.h\"\n", "t.rc:1: cannot open include file \"missing.h\""},
      {"\n#if 1\n", "t.rc:2: unsupported directive #if"},
      {"#define F(x) x\n", "t.rc:1: #define of a macro with parameters"},
      {"#ifdef X\n", "t.rc:1: #ifdef without #endif"},
      {"B BITMAP \"missing.bmp\"\n", "t.rc:1: cannot open picture file \"missing.bmp\""},
      {"B BITMAP missing.bmp\n", "t.rc:1: expected the picture's file name in quotes"},
      {"STRINGTABLE BEGIN 70000 \"x\" END\n", "t.rc:1: string id 70000 out of range"},
      {"D DIALOG 0, 0, 99999, 1 BEGIN END\n", "t.rc:1: coordinate 99999 out of range"},
      {"STRINGTABLE BEGIN 1 \"x\" END @\n", "t.rc:1: unexpected character '@'"},
      {"STRINGTABLE BEGIN 12ab \"x\" END\n", "t.rc:1: malformed number"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.script);
    try {
      // The script comes from memory; "t.rc" is just the name that messages carry.
      vrrc::compile_text("t.rc", c.script, VR_SOURCE_DIR "/tests/rc/fixtures");
      ADD_FAILURE() << "accepted";
    } catch (const vrrc::Error& e) {
      EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << e.message;
    }
  }
}

TEST(RcErrors, ErrorsInsideAnIncludedHeaderNameThatHeader) {
  try {
    vrrc::compile_text(VR_SOURCE_DIR "/tests/rc/fixtures/t.rc", "#include \"sample.rc\"\nX Y\n",
                       VR_SOURCE_DIR "/tests/rc/fixtures");
    ADD_FAILURE() << "accepted";
  } catch (const vrrc::Error& e) {
    // sample.rc is fine on its own; the fault is on line 2 of the including script.
    EXPECT_NE(e.message.find("t.rc:2: unsupported resource type 'Y'"), std::string::npos) << e.message;
  }
  try {
    vrrc::compile_text("t.rc", "#include \"notes.txt\"\n", VR_SOURCE_DIR "/tests/rc/fixtures");
    ADD_FAILURE() << "accepted";
  } catch (const vrrc::Error& e) {
    EXPECT_NE(e.message.find("notes.txt:1: "), std::string::npos) << e.message;
  }
}

}  // namespace
