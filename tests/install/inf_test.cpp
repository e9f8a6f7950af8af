// The setup script: normalisation of the loaded image, sections, keys,
// fields, line walking and the bounds of every output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "install/inf/inf.h"
#include "platform/win/frontend.h"

namespace {

class Inf : public ::testing::Test {
 protected:
  void SetUp() override { win::frontend::begin_program(nullptr, 640, 480, 4u << 20); }
  void TearDown() override {
    for (LPINF i : opened_) INFCLOSE(i);
    pinfDefault = nullptr;
    win::frontend::end_program();
  }
  LPINF load(const std::string& text) {
    LPINF image = infLoadBytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    opened_.push_back(image);
    INFSETDEFAULT(image);
    return image;
  }
  // The image up to its end mark, NULs shown as '|'.
  static std::string shown(LPINF image) {
    std::string s;
    for (const char* p = image; static_cast<unsigned char>(*p) != 0x1A; ++p) s += *p ? *p : '|';
    return s;
  }
  std::vector<LPINF> opened_;
};

TEST_F(Inf, NormalisationTable) {
  struct Case {
    const char* text;
    const char* image;
  };
  static const Case cases[] = {
      {"[a]\r\nk = v\r\n", "[a]|k=v||"},
      // The last byte is never taken: without a final line end it is lost.
      {"[a]\nk=value", "[a]|k=valu||"},
      // Blanks stay inside quotes only; the quotes stay in the image.
      {"k = \"a b\"\t, c d\n", "k=\"a b\",cd||"},
      // A comment line and a blank line make no line of their own.
      {"a=1\n; comment\n\n   \nb=2\n", "a=1|b=2||"},
      {"a=1 ; trailing comment\nb=2\n", "a=1|b=2||"},
      // A header gets an extra NUL before it; quotes are cleared at a line end.
      {"x=1\n[s]\ny=\"open\nz=2\n", "x=1||[s]|y=\"open|z=2||"},
      {"\n\n", "|||"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown(load(c.text)), c.image) << c.text;
}

TEST_F(Inf, SectionsKeysAndValues) {
  load("[data]\n"
       "defdir = C:\\VRLITE\n"
       "title = \"Vorlane Lite Setup\"\n"
       "pair = 1:VRLITE.EXE, \"the program\"\n"
       "[needed.space]\n"
       "minspace = 300000 bytes\n"
       "[empty]\n"
       "[Disks]\n"
       "1 = ., \"Disk 1\"\n"
       "10 = ., \"Disk 10\"\n"
       "[last]\n"
       "only\n");
  struct Case {
    const char* section;
    const char* key;
    BOOL found;
    const char* value;
  };
  static const Case cases[] = {
      {"data", "defdir", TRUE, "C:\\VRLITE"},
      {"DATA", "DefDir", TRUE, "C:\\VRLITE"},
      {"data", "title", TRUE, "Vorlane Lite Setup"},
      // Several fields: the value as it stands, comma and quotes included.
      {"data", "pair", TRUE, "1:VRLITE.EXE,\"the program\""},
      {"needed.space", "minspace", TRUE, "300000bytes"},
      {"disks", "1", TRUE, ".,\"Disk 1\""},
      {"disks", "10", TRUE, ".,\"Disk 10\""},
      {"data", "def", FALSE, ""},
      {"data", "missing", FALSE, ""},
      {"empty", "x", FALSE, ""},
      {"nosuch", "x", FALSE, ""},
  };
  for (const Case& c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(INFGETPROFILESTRING(nullptr, c.section, c.key, out, sizeof out), c.found) << c.section << "." << c.key;
    EXPECT_STREQ(out, c.value) << c.section << "." << c.key;
  }
  // A header followed at once by another is an empty section.
  EXPECT_EQ(INFFINDSECTION(nullptr, "empty"), nullptr);
  EXPECT_STREQ(INFFINDSECTION(nullptr, "last"), "only");
  char out[64];
  EXPECT_TRUE(INFLOOKUP("needed.space.minspace", out, sizeof out));
  EXPECT_STREQ(out, "300000bytes");
  EXPECT_FALSE(INFLOOKUP("nodot", out, sizeof out));
  EXPECT_STREQ(out, "");
}

TEST_F(Inf, FieldsTable) {
  struct Case {
    const char* line;  // as it stands in the image
    int n;
    BOOL found;
    const char* field;
  };
  static const Case cases[] = {
      {"key=one,two", 0, TRUE, "key"},
      {"key=one,two", 1, TRUE, "one"},
      {"key=one,two", 2, TRUE, "two"},
      {"key=one,two", 3, FALSE, ""},
      {"one,two", 0, FALSE, ""},
      {"one,two", 1, TRUE, "one"},
      {"one,two", 2, TRUE, "two"},
      // Quotes group a separator and are not copied.
      {"\"a,b\",c", 1, TRUE, "a,b"},
      {"\"a,b\",c", 2, TRUE, "c"},
      {"1=.,\"Disk one\"", 2, TRUE, "Disk one"},
      // A second '=' also separates fields.
      {"k=a=b", 2, TRUE, "b"},
      {"a,,c", 2, TRUE, ""},
      {"\"Vorlane Lite\",VRLITE.EXE,,3", 4, TRUE, "3"},
      {"\"Vorlane Lite\",VRLITE.EXE,", 3, TRUE, ""},
  };
  for (const Case& c : cases) {
    char out[64] = "junk";
    EXPECT_EQ(INFPARSEFIELD(c.line, c.n, out, sizeof out), c.found) << c.line << " #" << c.n;
    EXPECT_STREQ(out, c.field) << c.line << " #" << c.n;
  }
}

TEST_F(Inf, LinesOfASection) {
  load("[a]\none\ntwo\n;note\nthree\n[b]\nfour\n");
  LPSTR line = INFFINDSECTION(nullptr, "a");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(INFLINECOUNT(line), 3);
  std::vector<std::string> seen;
  for (; line; line = INFNEXTLINE(line)) seen.push_back(line);
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(INFLINECOUNT(INFFINDSECTION(nullptr, "b")), 1);
  EXPECT_EQ(INFLINECOUNT(nullptr), 0);
}

// Every output is cut at its buffer's size, never past it.
TEST_F(Inf, OutputsStayInsideTheirBuffers) {
  std::string value(300, 'x');
  load("[s]\nk=" + value + "\nf=" + value + "," + value + "\n");
  char out[17];
  std::memset(out, '#', sizeof out);
  EXPECT_TRUE(INFGETPROFILESTRING(nullptr, "s", "k", out, 8));
  EXPECT_STREQ(out, "xxxxxxx");
  EXPECT_EQ(out[8], '#');
  EXPECT_TRUE(INFGETPROFILESTRING(nullptr, "s", "f", out, 8));
  EXPECT_STREQ(out, "xxxxxxx");
  EXPECT_TRUE(INFPARSEFIELD(INFNEXTLINE(INFFINDSECTION(nullptr, "s")), 2, out, 8));
  EXPECT_STREQ(out, "xxxxxxx");
  EXPECT_EQ(out[8], '#');
  EXPECT_TRUE(INFLOOKUP("s.k", out, 1));
  EXPECT_STREQ(out, "");
}

TEST_F(Inf, DefaultImageAndClose) {
  LPINF first = infLoadBytes(reinterpret_cast<const unsigned char*>("[a]\nk=1\n"), 8);
  LPINF second = infLoadBytes(reinterpret_cast<const unsigned char*>("[a]\nk=2\n"), 8);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(INFSETDEFAULT(first), nullptr);
  char out[8];
  INFLOOKUP("a.k", out, sizeof out);
  EXPECT_STREQ(out, "1");
  EXPECT_EQ(INFSETDEFAULT(second), first);
  INFLOOKUP("a.k", out, sizeof out);
  EXPECT_STREQ(out, "2");
  INFCLOSE(second);
  EXPECT_EQ(pinfDefault, nullptr);
  INFCLOSE(first);
}

}  // namespace
