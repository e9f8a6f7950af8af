// Fixed-capacity texts refuse what does not fit and keep what they held.
#include <gtest/gtest.h>

#include <string>

#include "vrlite/fs/text.h"

namespace {

// PathText holds at most 79 characters, so the cases sit on both sides of that edge: 79 fits, 80
// does not, however the length is split between start and add.
TEST(Text, CopyAndAppendAtTheCapacity) {
  struct Case {
    const char* name;
    std::string start;
    std::string add;
    bool fits;
  };
  const std::string p79(79, 'P');
  const Case cases[] = {
      {"empty plus 79", "", p79, true},
      {"empty plus 80", "", p79 + "X", false},
      {"78 plus 1", std::string(78, 'A'), "B", true},
      {"79 plus 1", p79, "B", false},
      {"79 plus nothing", p79, "", true},
      {"40 plus 40", std::string(40, 'A'), std::string(40, 'B'), false},
  };
  for (const Case& c : cases) {
    PathText t;
    ASSERT_TRUE(t.copy(c.start.c_str())) << c.name;
    EXPECT_EQ(t.append(c.add.c_str()), c.fits) << c.name;
    // A refused append is all or nothing: 40 A's plus 40 B's would make 80, so the text stays 40
    // A's with no B's cut to fit.
    EXPECT_EQ(std::string(t.c_str()), c.fits ? c.start + c.add : c.start) << c.name;
    EXPECT_LE(t.length(), PathText::capacity) << c.name;
  }
}

TEST(Text, RefusedCopyKeepsTheOldText) {
  PathText t;
  ASSERT_TRUE(t.copy("C:\\VRLITE"));
  EXPECT_FALSE(t.copy(std::string(80, 'X').c_str()));
  EXPECT_STREQ(t.c_str(), "C:\\VRLITE");
  EXPECT_TRUE(t.append('\\'));
  // A NUL is refused even though there is room for it.
  EXPECT_FALSE(t.append('\0'));
  t.truncate(3);
  EXPECT_STREQ(t.c_str(), "C:\\");
  // Truncating can only shorten: the text has 3 characters, so a length of 10 changes nothing.
  t.truncate(10);
  EXPECT_STREQ(t.c_str(), "C:\\");
}

TEST(Text, AppendingItselfWorks) {
  Text<8> t;
  ASSERT_TRUE(t.copy("ABC"));
  // The source is the text's own buffer, so writing over its terminator must not make the copy run
  // on. Here 3 + 3 characters fit; the next append would need 12.
  EXPECT_TRUE(t.append(t.c_str()));
  EXPECT_STREQ(t.c_str(), "ABCABC");
  EXPECT_FALSE(t.append(t.c_str()));
  EXPECT_STREQ(t.c_str(), "ABCABC");
}

}  // namespace
