// Help file parsing, and the topics of the help files vrlite ships.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/shell/help_file.h"

namespace {

// A row of the topic text table: file is a whole help file, and text is what topic 1 must hold
// once it is parsed. The test also expects the title T each time, so a new row has to open with
// .topic 1 T.
struct TextCase {
  const char* name;
  const char* file;
  const char* text;  // of topic 1
};

TEST(ShellHelpFile, TopicText) {
  // Expected texts have CR LF between lines whatever the input used, and an indented line comes
  // out deeper than it went in: two blanks become four.
  const TextCase cases[] = {
      {"paragraph lines are joined", ".topic 1 T\none\ntwo\n", "one two"},
      {"blank lines separate paragraphs", ".topic 1 T\none\n\n\ntwo\n", "one\r\n\r\ntwo"},
      {"list items keep their own line", ".topic 1 T\nintro\n- a\n- b\nafter\n", "intro\r\n- a\r\n- b\r\nafter"},
      {"indented lines keep their own line", ".topic 1 T\n  C:\\DATA\\*.*\n  A:\\\n", "    C:\\DATA\\*.*\r\n    A:\\"},
      {"CR LF line ends", ".topic 1 T\r\none\r\ntwo\r\n\r\nthree\r\n", "one two\r\n\r\nthree"},
      {"comments and a leading dot", ".topic 1 T\n; not text\n..dotted\n", ".dotted"},
      {"blanks at the ends of the topic", ".topic 1 T\n\n\n  \nonly\n\n\n", "only"},
      {"text up to the next topic", ".topic 1 T\nmine\n.topic 2 U\nnot mine\n", "mine"},
      {"unknown directives are skipped", ".topic 1 T\na\n.bold\nb\n", "a b"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell::HelpFile f = shell::parse_help_file(c.file);
    // Checked with ASSERT because at() throws for a missing key.
    ASSERT_EQ(f.topics.count(1), 1u);
    EXPECT_EQ(f.topics.at(1).title, "T");
    EXPECT_EQ(f.topics.at(1).text, c.text);
  }
}

TEST(ShellHelpFile, TitleIndexAndOddLines) {
  // Three topics come out of this. 4294967295 is the largest 32-bit number and is kept, 4294967296
  // no longer fits, abc is no number, and the second .topic 30 leaves the first one's title and
  // text alone.
  shell::HelpFile f = shell::parse_help_file(
      "text before any topic\n"
      ".title   My Help  \n"
      ".topic 30 Third\nc\n"
      ".topic 4294967295 Last context\nx\n"
      ".topic 4294967296 Too big\n"
      ".topic abc No number\n"
      ".topic 30 Again\nreplaces nothing\n"
      ".topic 5\n");
  EXPECT_EQ(f.title, "My Help");
  EXPECT_FALSE(f.has_index);
  EXPECT_EQ(f.index, 30u);  // the first topic in the file
  ASSERT_EQ(f.topics.size(), 3u);
  EXPECT_EQ(f.topics.at(30).title, "Third");
  EXPECT_EQ(f.topics.at(30).text, "c");
  EXPECT_EQ(f.topics.at(4294967295u).title, "Last context");
  EXPECT_EQ(f.topics.at(5).title, "");

  shell::HelpFile g = shell::parse_help_file(".topic 2 A\n.topic 9 Contents\n.index 9\n");
  EXPECT_TRUE(g.has_index);
  EXPECT_EQ(g.index, 9u);

  // The length is given because the text starts with a zero byte, where conversion from a plain C
  // string would stop and leave nothing to parse.
  shell::HelpFile empty = shell::parse_help_file(std::string("\0\x01\xff\n.", 5));
  EXPECT_TRUE(empty.topics.empty());
}

// Binary mode hands the parser the line ends as they are in the file. A file that cannot be opened
// gives an empty text.
shell::HelpFile shipped(const char* name) {
  std::ifstream in(std::string(VR_SOURCE_DIR) + "/vrlite/resources/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return shell::parse_help_file(s.str());
}

TEST(ShellHelpFile, ShippedFilesHoldEveryContextTheProgramOpens) {
  shell::HelpFile vrlite = shipped("vrlite.hlp");
  EXPECT_EQ(vrlite.title, "Vorlane Lite Help");
  // The main window (110), Navigate (100), exclusions (120), restore (150),
  // backup (170), purge (200) and move (280), and the index.
  for (std::uint32_t context : {110u, 100u, 120u, 150u, 170u, 200u, 280u, vrlite.index}) {
    SCOPED_TRACE(context);
    ASSERT_EQ(vrlite.topics.count(context), 1u);
    EXPECT_FALSE(vrlite.topics.at(context).title.empty());
    EXPECT_FALSE(vrlite.topics.at(context).text.empty());
  }
  shell::HelpFile upgrade = shipped("upgrade.hlp");
  ASSERT_EQ(upgrade.topics.count(upgrade.index), 1u);
  EXPECT_FALSE(upgrade.topics.at(upgrade.index).text.empty());
}

}  // namespace
