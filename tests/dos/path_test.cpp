// DOS names, wildcards, and path resolution with its confinement to the drive.
#include "platform/dos/services.h"
#include "tests/dos/fixture.h"

using dos::detail::Wildcards;

namespace {

// Checks the name rules, the wildcard matcher and path resolution, largely through tables whose
// rows pair an input with its expected result. The name and wildcard tests call the services'
// functions directly and need no drive. The path tests derive from DosTest, which mounts new,
// empty drives before each one, so each test makes the directories and files it relies on.
// Expected texts are compared only in rows that expect success.
struct NameCase {
  const char* text;
  bool valid;
  const char* upper;  // the upper-case form when valid
};

// Letters come back in upper case, but bytes such as \xe9 stay as they are, and a trailing point
// is dropped, so "FILE." gives "FILE".
TEST(DosNames, ValidityAndCase) {
  static const NameCase cases[] = {
      {"README.TXT", true, "README.TXT"},
      {"readme.txt", true, "README.TXT"},
      {"A", true, "A"},
      {"ABCDEFGH.IJK", true, "ABCDEFGH.IJK"},
      {"ABCDEFGHI", false, ""},         // name of 9
      {"A.ABCD", false, ""},            // extension of 4
      {"A.B.C", false, ""},             // two points
      {".TXT", false, ""},              // no name
      {"FILE.", true, "FILE"},          // empty extension
      {"~BACKUP~.001", true, "~BACKUP~.001"},
      {"LONGNA~1.TXT", true, "LONGNA~1.TXT"},
      {"A B", false, ""},
      {"A+B", false, ""},
      {"A;B", false, ""},
      {"A[1]", false, ""},
      {"A|B", false, ""},
      {"A\"B", false, ""},
      {"A/B", false, ""},
      {"A\tB", false, ""},
      {"$$!#%&'()", false, ""},         // valid characters, but 9 of them
      {"$!#%&'(@.{}-", true, "$!#%&'(@.{}-"},
      {"*.TXT", false, ""},             // wildcards only in patterns
      {"\xe9t\xe9.doc", true, "\xe9T\xe9.DOC"},
  };
  for (const NameCase& c : cases) {
    std::string out;
    EXPECT_EQ(dos::detail::dos_name(c.text, Wildcards::refused, &out), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(out, c.upper) << c.text;
    }
  }
  // The same kind of pattern is refused in the table above; with wildcards allowed it passes and
  // its '*' and '?' are kept.
  std::string out;
  EXPECT_TRUE(dos::detail::dos_name("*.T?T", Wildcards::allowed, &out));
  EXPECT_EQ(out, "*.T?T");
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosWildcards, MatchTable) {
  static const MatchCase cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "README", true},      {"*", "README", true},
      {"*", "README.TXT", false},    {"*.TXT", "A.TXT", true},     {"*.TXT", "A.TX", false},
      {"A?.TXT", "A.TXT", true},     {"A?.TXT", "AB.TXT", true},   {"A?.TXT", "ABC.TXT", false},
      {"?????.*", "ABC.D", true},    {"R*", "README", true},       {"R*", "README.TXT", false},
      {"R*.*", "README.TXT", true},  {"*ME.TXT", "README.TXT", true},  // after '*' nothing counts
      {"README.T*", "README.TXT", true}, {"README.T*", "README", false},
      {"*.*", ".", true},            {"*.*", "..", true},          {"*", "..", true},
      {".", ".", true},              {".", "..", false},           {"..", "..", true},
      {"FILE", "FILE", true},        {"FILE", "FILE.TXT", false},  {"FILE.TXT", "FILE.TXT", true},
      {"???????\?.??\?", "ABCDEFGH.IJK", true}, {"*.?", "A.BC", false},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(dos::detail::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

class DosPaths : public DosTest {};

struct ResolveCase {
  const char* path;
  int error;
  const char* full;  // when error is 0
};

// Resolution works on the text and the current directories: most of the files named here are never
// created, yet their paths resolve.
TEST_F(DosPaths, ResolutionAndConfinement) {
  // C: has \WORK\SUB; the current directory of C: is \WORK, of A: its root.
  ASSERT_EQ(dos::_mkdir("C:\\WORK"), 0);
  ASSERT_EQ(dos::_mkdir("C:\\WORK\\SUB"), 0);
  ASSERT_EQ(dos::_chdir("C:\\WORK"), 0);
  // Eight parts of 9 characters after "C:" make 74; "\BBBB" brings that to 79 and "\BBBBB" to 80,
  // one on each side of the limit.
  std::string deep = "C:";
  for (int i = 0; i < 8; ++i) deep += "\\AAAAAAAA";
  std::string at79 = deep + "\\BBBB", at80 = deep + "\\BBBBB";
  ASSERT_EQ(at79.size(), 79u);
  ASSERT_EQ(at80.size(), 80u);
  static const ResolveCase cases[] = {
      {"FILE.TXT", 0, "C:\\WORK\\FILE.TXT"},
      {"file.txt", 0, "C:\\WORK\\FILE.TXT"},
      {"\\FILE.TXT", 0, "C:\\FILE.TXT"},
      {"..\\FILE.TXT", 0, "C:\\FILE.TXT"},
      {"..\\..\\..\\FILE.TXT", 0, "C:\\FILE.TXT"},         // ".." stops at the root
      {"C:\\..\\..\\ETC", 0, "C:\\ETC"},
      {"C:\\WORK\\..\\..\\ETC\\PASSWD", 0, "C:\\ETC\\PASSWD"},
      {"A:..\\..", 0, "A:\\"},
      {"A:FILE", 0, "A:\\FILE"},
      {"C:SUB\\.\\X", 0, "C:\\WORK\\SUB\\X"},
      {"C:/WORK/../ETC", 0, "C:\\ETC"},                   // '/' separates as in DOS
      {"SUB\\\\X", 0, "C:\\WORK\\SUB\\X"},
      {"c:\\work\\sub", 0, "C:\\WORK\\SUB"},
      {"C:\\", 0, "C:\\"},
      {"C:", 0, "C:\\WORK"},
      {"Q:\\FILE", dos::ERROR_INVALID_DRIVE, nullptr},
      {"1:\\FILE", dos::ERROR_INVALID_DRIVE, nullptr},
      {"C:\\TOOLONGNAME\\X", dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\A.B.C", dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\A*B\\X", dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"C:\\...", dos::ERROR_PATH_NOT_FOUND, nullptr},
      {"", dos::ERROR_PATH_NOT_FOUND, nullptr},
      {at79.c_str(), 0, at79.c_str()},
      {at80.c_str(), dos::ERROR_PATH_NOT_FOUND, nullptr},  // past the 79-character limit
  };
  for (const ResolveCase& rc : cases) {
    char buf[128] = {};
    // The error number is the return value itself, and 128 bytes leave room for the longest path
    // of 79 characters and its terminator.
    unsigned r = dos::full_path(rc.path, buf, sizeof buf);
    EXPECT_EQ(r, static_cast<unsigned>(rc.error)) << rc.path;
    if (!rc.error) {
      EXPECT_STREQ(buf, rc.full) << rc.path;
    }
  }
}

// Files of different names on the two drives show which drive a climbing path ended on. The first
// path resolves to A:\SECRET.TXT, which does not exist, hence error 2.
TEST_F(DosPaths, NoPathReachesOutsideItsDrive) {
  ASSERT_TRUE(put("C:\\SECRET.TXT", "c"));
  ASSERT_TRUE(put("A:\\ONA.TXT", "a"));
  // From A:, climbing never arrives at C:.
  EXPECT_EQ(get("A:\\..\\..\\SECRET.TXT"), "<error 2>");
  EXPECT_EQ(get("A:..\\..\\ONA.TXT"), "a");
  EXPECT_EQ(get("C:\\..\\..\\SECRET.TXT"), "c");
}

TEST_F(DosPaths, CurrentDirectoryPerDrive) {
  ASSERT_EQ(dos::_mkdir("A:\\DIR"), 0);
  ASSERT_EQ(dos::_chdir("A:\\DIR"), 0);  // changes A:'s directory, not the current drive
  char buf[80];
  EXPECT_STREQ(dos::_getcwd(buf, sizeof buf), "C:\\");
  // Drives are numbered from 1 here, so 1 is A: and 3 is C:.
  EXPECT_STREQ(dos::_getdcwd(1, buf, sizeof buf), "A:\\DIR");
  EXPECT_EQ(dos::_chdrive(1), 0);
  EXPECT_EQ(dos::_getdrive(), 1);
  EXPECT_STREQ(dos::_getcwd(buf, sizeof buf), "A:\\DIR");
  EXPECT_EQ(dos::_chdrive(17), -1);  // Q: has no drive
  EXPECT_EQ(dos::_doserrno, dos::ERROR_INVALID_DRIVE);
  // The failed change has left A: as the current drive.
  EXPECT_EQ(dos::_getdrive(), 1);
  unsigned count = 0, drive = 0;
  dos::_dos_setdrive(3, &count);
  dos::_dos_getdrive(&drive);
  EXPECT_EQ(drive, 3u);
  // This counts drive letters, not mounted drives, of which the fixture has two.
  EXPECT_EQ(count, 26u);
  EXPECT_EQ(dos::_chdir("A:\\NOPE"), -1);
  EXPECT_EQ(dos::_doserrno, dos::ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(put("C:\\F.TXT", "x"));
  EXPECT_EQ(dos::_chdir("C:\\F.TXT"), -1);  // a file is no directory
  // "C:\" needs four bytes with its terminator.
  EXPECT_EQ(dos::_getcwd(buf, 3), nullptr);  // too small
  // Given no buffer, the call allocates one, which the caller must release with free. The failed
  // _chdir calls above left the directory at the root.
  char* mine = dos::_getcwd(nullptr, 0);
  ASSERT_NE(mine, nullptr);
  EXPECT_STREQ(mine, "C:\\");
  free(mine);
}

}  // namespace
