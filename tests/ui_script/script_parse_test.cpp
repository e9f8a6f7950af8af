// The script language's parser: words, both kinds of quotes and their
// escapes, every step's arguments, `when`, and errors with their lines.
#include <gtest/gtest.h>

#include "platform/ui/script/script.h"

namespace {

using ui::script::Op;
using ui::script::ParseError;
using ui::script::Step;

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns one. The caller goes on after a failed parse, which is why the tests
// assert the number of steps before they index into the result.
std::vector<Step> parse_ok(const std::string& text) {
  std::vector<Step> steps;
  ParseError error;
  EXPECT_TRUE(ui::script::parse(text, steps, error)) << "line " << error.line << ": " << error.message;
  return steps;
}

TEST(ScriptParse, QuotesEscapesAndComments) {
  struct Case {
    const char* line;
    const char* text;
  };
  // Double quotes take backslash escapes and single quotes take none, so 'C:\DATA\' may end in a
  // backslash right before its closing quote. A # within quotes is text, one outside starts a
  // comment, and '' is still an argument, though an empty one.
  const Case cases[] = {
      {R"(window "Vorlane Lite")", "Vorlane Lite"},
      {R"(window "say \"hi\"")", "say \"hi\""},
      {R"(window "a\\b")", "a\\b"},
      {R"(window "one\rtwo\n")", "one\rtwo\n"},
      {R"(window 'C:\DATA\')", "C:\\DATA\\"},
      {R"(window "# not a comment" # a comment)", "# not a comment"},
      {"window\t\"tabs\"  ", "tabs"},
      {R"(window '')", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<Step> steps = parse_ok(c.line);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].op, Op::window);
    EXPECT_EQ(steps[0].text, c.text);
  }
}

// One script holds the forms of the steps, and the checks below go by index. A step inserted in
// the middle shifts each later index and line number, so new steps are easiest to add just before
// the end step.
TEST(ScriptParse, EveryStepWithItsArguments) {
  std::vector<Step> s = parse_ok(
      "# a whole script\n"
      "\n"
      "timeout 2.5\n"
      "msgbox \"Insert\"\n"
      "click 172\n"
      "click \"OK\"\n"
      "menu 120\n"
      "type 101 'C:\\DATA'\n"
      "check 301 on\n"
      "check 302 OFF\n"
      "select 110 0 2 5\n"
      "select 110 all\n"
      "select 110 none\n"
      "dblclick 110 3\n"
      "key escape\n"
      "key shift+tab\n"
      "key f3\n"
      "expect 101 \"X\"\n"
      "expect-has 101 \"Y\"\n"
      "expect-list 110 \"A\" \"B\"\n"
      "expect-list 110\n"
      "expect-enabled 1 no\n"
      "expect-painted \"LAST BACKUP\"\n"
      "insert a: \"floppies/D.IMG\"\n"
      "eject A:\n"
      "protect A: on\n"
      "call narrow\n"
      "end 0\n");
  // The script has 28 lines; the comment and the blank line give no step, which leaves 26.
  ASSERT_EQ(s.size(), 26u);
  EXPECT_EQ(s[0].op, Op::timeout);
  EXPECT_DOUBLE_EQ(s[0].seconds, 2.5);
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[1].op, Op::msgbox);
  EXPECT_EQ(s[2].id, 172);
  // A bare number names a control by its id and a quoted word by its label; by_label tells the two
  // apart.
  EXPECT_FALSE(s[2].by_label);
  EXPECT_TRUE(s[3].by_label);
  EXPECT_EQ(s[3].text, "OK");
  EXPECT_EQ(s[4].op, Op::menu);
  EXPECT_EQ(s[5].text, "C:\\DATA");
  EXPECT_TRUE(s[6].on);
  // The script says OFF in capitals, so this also checks that the switch words ignore case.
  EXPECT_FALSE(s[7].on);
  EXPECT_EQ(s[8].indexes, (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(s[9].selection, Step::Selection::all);
  EXPECT_EQ(s[10].selection, Step::Selection::none);
  EXPECT_EQ(s[11].indexes, (std::vector<int>{3}));
  // These are Windows virtual-key codes: 0x1B is Escape, 0x09 is Tab, and F3 is 0x72 because F1 is
  // 0x70.
  EXPECT_EQ(s[12].virtual_key, 0x1Bu);
  EXPECT_EQ(s[13].virtual_key, 0x09u);
  EXPECT_TRUE(s[13].shift);
  EXPECT_EQ(s[14].virtual_key, 0x72u);
  EXPECT_EQ(s[17].texts, (std::vector<std::string>{"A", "B"}));
  // An expect-list with an id and no texts is valid and gives an empty list, not a usage error.
  EXPECT_TRUE(s[18].texts.empty());
  EXPECT_FALSE(s[19].on);
  // The script writes the drive as a small "a:", and the step holds it as a capital letter without
  // the colon.
  EXPECT_EQ(s[21].drive, 'A');
  EXPECT_EQ(s[21].text, "floppies/D.IMG");
  EXPECT_EQ(s[23].op, Op::protect);
  EXPECT_TRUE(s[23].on);
  EXPECT_EQ(s[24].text, "narrow");
  EXPECT_EQ(s[25].code, 0);
  EXPECT_EQ(s[25].line, 28);
}

TEST(ScriptParse, WhenTakesAConditionAndAnAction) {
  std::vector<Step> s = parse_ok("when expect 339 \"5\" then click 15\nwhen msgbox \"then\" then key enter\n");
  ASSERT_EQ(s.size(), 2u);
  // A when step keeps its two halves as steps of their own: sub[0] is the condition and sub[1] the
  // action.
  ASSERT_EQ(s[0].sub.size(), 2u);
  EXPECT_EQ(s[0].sub[0].op, Op::expect);
  EXPECT_EQ(s[0].sub[0].id, 339);
  EXPECT_EQ(s[0].sub[0].text, "5");
  EXPECT_EQ(s[0].sub[1].op, Op::click);
  EXPECT_EQ(s[0].sub[1].id, 15);
  EXPECT_EQ(s[1].sub[0].text, "then");  // a quoted "then" is a text, not the keyword
  EXPECT_EQ(s[1].sub[1].virtual_key, 0x0Du);
}

TEST(ScriptParse, ErrorsNameTheirLine) {
  struct Case {
    const char* script;
    int line;
    const char* message_part;
  };
  // Each message_part is only a piece of the message, so the rest of the wording can change
  // freely. The second and third scripts put the fault on a later line, after a good step and
  // after two blank lines, to show that the line number follows the text.
  const Case cases[] = {
      {"clik 1", 1, "unknown step 'clik'"},
      {"window \"ok\"\nwindow \"bad\\q\"", 2, "unknown escape"},
      {"\n\nwindow \"open", 3, "not closed"},
      {"window 'open", 1, "not closed"},
      {"click", 1, "usage: click"},
      {"click 1 2", 1, "usage: click"},
      {"type 101", 1, "usage: type"},
      {"type \"101\" \"x\"", 1, "usage: type"},
      {"check 3 maybe", 1, "usage: check"},
      {"expect-enabled 3 on", 1, "usage: expect-enabled"},
      {"select 3", 1, "usage: select"},
      {"select 3 -1", 1, "usage: select"},
      {"key hyper", 1, "unknown key"},
      {"timeout 0", 1, "usage: timeout"},
      {"timeout soon", 1, "usage: timeout"},
      {"insert A \"x\"", 1, "usage: insert"},
      {"protect A: sometimes", 1, "usage: protect"},
      {"end", 1, "usage: end"},
      {"when click 1 then click 2", 1, "cannot be a condition"},
      {"when expect 1 \"a\" then end 0", 1, "cannot follow then"},
      {"when expect 1 \"a\" click 2", 1, "usage: when"},
      {"\"window\"", 1, "begins with its name"},
      {"window ab\"c\"", 1, "quote inside a word"},
      {"window \"a\"b", 1, "blank expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<Step> steps;
    ParseError error;
    EXPECT_FALSE(ui::script::parse(c.script, steps, error));
    EXPECT_EQ(error.line, c.line);
    EXPECT_NE(error.message.find(c.message_part), std::string::npos) << error.message;
  }
}

TEST(ScriptParse, WindowTextsAreShownAsUtf8) {
  EXPECT_EQ(ui::script::text_as_utf8("plain"), "plain");
  // A lone 0xAE byte is not valid UTF-8, so it is read as the single-byte registered sign, U+00AE,
  // and becomes the two bytes C2 AE.
  EXPECT_EQ(ui::script::text_as_utf8("V o r l a n e\xAE"), "V o r l a n e\xC2\xAE");
  EXPECT_EQ(ui::script::text_as_utf8("\xC2\xAE"), "\xC2\xAE");  // already UTF-8
}

}  // namespace
