// Find first / find next: attribute rules, "." and "..", volume labels,
// wildcards over a directory, and the bounded table of search states.
#include <set>

#include "tests/dos/fixture.h"

namespace {

// Puts one file of each attribute, a subdirectory with a file and a volume label on C:, so that
// each test can tell from the names found which rule applied.
class DosFind : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    ASSERT_TRUE(put("C:\\PLAIN.TXT", "p"));
    ASSERT_TRUE(put("C:\\READ.TXT", "r"));
    ASSERT_TRUE(put("C:\\HID.TXT", "h"));
    ASSERT_TRUE(put("C:\\SYS.TXT", "s"));
    ASSERT_EQ(dos::_mkdir("C:\\DIR"), 0);
    ASSERT_TRUE(put("C:\\DIR\\INNER.DAT", "i"));
    // Read-only and archive together, to show that neither bit hides a file from a plain search.
    ASSERT_EQ(dos::_dos_setfileattr("C:\\READ.TXT", dos::_A_RDONLY | dos::_A_ARCH), 0u);
    ASSERT_EQ(dos::_dos_setfileattr("C:\\HID.TXT", dos::_A_HIDDEN), 0u);
    ASSERT_EQ(dos::_dos_setfileattr("C:\\SYS.TXT", dos::_A_SYSTEM), 0u);
    c->sw.label = "BACKUP 1";
  }

  // Runs a whole search and returns the names as a set, so order and duplicates are not checked.
  // An error ends it just like the last match.
  static std::set<std::string> names(const char* pattern, unsigned mask) {
    std::set<std::string> out;
    dos::find_t f;
    for (unsigned r = dos::_dos_findfirst(pattern, mask, &f); r == 0; r = dos::_dos_findnext(&f)) out.insert(f.name);
    return out;
  }
};

TEST_F(DosFind, AttributeMaskTable) {
  using S = std::set<std::string>;
  struct Case {
    unsigned mask;
    S expected;
  };
  const Case cases[] = {
      {dos::_A_NORMAL, S{"PLAIN.TXT", "READ.TXT"}},
      {dos::_A_RDONLY | dos::_A_ARCH, S{"PLAIN.TXT", "READ.TXT"}},
      {dos::_A_HIDDEN, S{"PLAIN.TXT", "READ.TXT", "HID.TXT"}},
      {dos::_A_SYSTEM, S{"PLAIN.TXT", "READ.TXT", "SYS.TXT"}},
      {dos::_A_SUBDIR, S{"PLAIN.TXT", "READ.TXT", "DIR"}},
      {dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM, S{"PLAIN.TXT", "READ.TXT", "HID.TXT", "SYS.TXT", "DIR"}},
      {dos::_A_VOLID, S{"BACKUP 1"}},  // the label alone, only with the label mask
  };
  // Hidden, system and directory entries need their bit in the mask and come in addition to the
  // normal files. The label bit alone instead replaces them.
  for (const Case& c : cases) EXPECT_EQ(names("C:\\*.*", c.mask), c.expected) << "mask " << c.mask;
}

TEST_F(DosFind, DotEntriesOfSubdirectories) {
  dos::find_t f;
  ASSERT_EQ(dos::_dos_findfirst("C:\\DIR\\*.*", dos::_A_SUBDIR, &f), 0u);
  EXPECT_STREQ(f.name, ".");
  EXPECT_EQ(f.attrib & dos::_A_SUBDIR, dos::_A_SUBDIR);
  ASSERT_EQ(dos::_dos_findnext(&f), 0u);
  EXPECT_STREQ(f.name, "..");
  ASSERT_EQ(dos::_dos_findnext(&f), 0u);
  EXPECT_STREQ(f.name, "INNER.DAT");
  EXPECT_EQ(f.size, 1u);
  EXPECT_EQ(dos::_dos_findnext(&f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));
  // A finished search has to keep giving the same answer when it is asked again.
  EXPECT_EQ(dos::_dos_findnext(&f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));  // stays at the end
  // Without the directory bit, only the file; no label outside the root.
  EXPECT_EQ(names("C:\\DIR\\*.*", 0), std::set<std::string>{"INNER.DAT"});
  EXPECT_TRUE(names("C:\\DIR\\*.*", dos::_A_VOLID).empty());
  // The pattern names the entry itself here; it is not resolved to the root and searched there.
  EXPECT_EQ(names("C:\\DIR\\..", dos::_A_SUBDIR), std::set<std::string>{".."});
}

TEST_F(DosFind, ErrorsAndSingleMatches) {
  dos::find_t f;
  // A pattern with wildcards that matches nothing gives a different error from a plain name that
  // is missing.
  EXPECT_EQ(dos::_dos_findfirst("C:\\*.XYZ", 0, &f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));
  EXPECT_EQ(dos::_dos_findfirst("C:\\NONE.TXT", 0, &f), static_cast<unsigned>(dos::ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dos::_dos_findfirst("C:\\NODIR\\*.*", 0, &f), static_cast<unsigned>(dos::ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(dos::_dos_findfirst("Q:\\*.*", 0, &f), static_cast<unsigned>(dos::ERROR_INVALID_DRIVE));
  EXPECT_EQ(dos::_doserrno, dos::ERROR_INVALID_DRIVE);
  ASSERT_EQ(dos::_dos_findfirst("c:\\plain.txt", 0, &f), 0u);
  EXPECT_STREQ(f.name, "PLAIN.TXT");
  EXPECT_EQ(dos::_dos_findnext(&f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));
  EXPECT_EQ(names("*.TXT", 0), (std::set<std::string>{"PLAIN.TXT", "READ.TXT"}));  // relative to C:\ .
}

TEST_F(DosFind, NestedSearchesSurviveManyAbandonedOnes) {
  // Together with INNER.DAT this makes six matches for the outer search.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(put(("C:\\DIR\\F" + std::to_string(i) + ".DAT").c_str(), "x"));
  dos::find_t outer;
  ASSERT_EQ(dos::_dos_findfirst("C:\\DIR\\*.DAT", 0, &outer), 0u);
  std::set<std::string> seen{outer.name};
  // Many searches that are left open (stopped after their first entry).
  for (int i = 0; i < 1000; ++i) {
    // Never run to its end, so its place in the table is not given back by finishing.
    dos::find_t inner;
    ASSERT_EQ(dos::_dos_findfirst("C:\\*.*", dos::_A_SUBDIR, &inner), 0u);
    // True for i at 0, 200, 400, 600 and 800. The outer search must survive the 200 new ones
    // between two uses, so a place may not be reclaimed by age of creation alone. These five steps
    // and the first match give all six names.
    if (i % 200 == 0) {  // the outer search is still in use now and then
      ASSERT_EQ(dos::_dos_findnext(&outer), 0u);
      seen.insert(outer.name);
    }
  }
  while (dos::_dos_findnext(&outer) == 0) seen.insert(outer.name);
  EXPECT_EQ(seen.size(), 6u);  // INNER.DAT and F0..F4
}

TEST_F(DosFind, GarbageStateEndsTheSearch) {
  dos::find_t f;
  // Fills the structure with a state that no search has handed out; findnext must end the search
  // instead of following it.
  std::memset(&f, 0x5A, sizeof f);
  EXPECT_EQ(dos::_dos_findnext(&f), static_cast<unsigned>(dos::ERROR_NO_MORE_FILES));
}

}  // namespace
