// File selection on a machine with a host folder (C:) and a FAT diskette
// (A:): the exclusion match with path patterns and bare names, the
// completion of source entries, the upper-casing of stored patterns and the
// paths of a walk level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/drive.h"
#include "platform/machine/machine.h"
#include "tests/support/test_machine.h"
#include "tests/vrlite_fs/exclusion_list.h"
#include "vrlite/fs/selection.h"

namespace {

void make_file(const char* path) {
  dos::FILE* f = dos::fopen(path, "wb");
  ASSERT_NE(f, nullptr) << path;
  dos::fputs("x", f);
  dos::fclose(f);
}

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m.ok()) << m.error();
    for (const char* dir : {"C:\\TEMP", "C:\\TEMP\\SUB", "C:\\TEMPX", "C:\\DATA", "C:\\DATA\\SUB", "A:\\DATA"})
      ASSERT_EQ(dos::_mkdir(dir), 0) << dir;
    for (const char* file : {"C:\\CONFIG.SYS", "C:\\AUTOEXEC.BAT", "C:\\HIDDEN.SYS", "C:\\DATA\\REPORT.TXT"})
      make_file(file);
    ASSERT_EQ(dos::_dos_setfileattr("C:\\HIDDEN.SYS", dos::_A_HIDDEN | dos::_A_SYSTEM), 0u);
  }
  vrtest::TestMachine m;
};

TEST_F(Selection, ExclusionPatternsAndBareNames) {
  struct Case {
    const char* pattern;
    const char* path;
    bool excluded;
  };
  const Case cases[] = {
      // A bare extension pattern: everywhere, the extension equal.
      {"*.EXE", "C:\\X.EXE", true},
      {"*.EXE", "A:\\DEEP\\DOWN\\Y.EXE", true},
      {"*.EXE", "C:\\X.EX", false},
      {"*.EXE", "C:\\XEXE", false},
      // An existing directory: its own files, not its subdirectories', not another drive's.
      {"C:\\TEMP", "C:\\TEMP\\A.TXT", true},
      {"C:\\TEMP", "C:\\TEMP\\NOEXT", true},
      {"C:\\TEMP", "C:\\TEMP\\SUB\\B.TXT", false},
      {"C:\\TEMP", "A:\\TEMP\\A.TXT", false},
      {"C:\\TEMP", "C:\\TEMPX\\A.TXT", false},
      {"C:\\TEMP\\", "C:\\TEMP\\A.TXT", true},
      // An existing file: that file only.
      {"C:\\CONFIG.SYS", "C:\\CONFIG.SYS", true},
      {"C:\\CONFIG.SYS", "C:\\CONFIG.BAK", false},
      {"C:\\CONFIG.SYS", "C:\\DOS\\CONFIG.SYS", false},
      {"C:\\HIDDEN.SYS", "C:\\HIDDEN.SYS", true},  // found as a file although hidden
      // A name without a dot: files of that name without an extension.
      {"README", "C:\\README", true},
      {"README", "A:\\X\\README", true},
      {"README", "C:\\README.TXT", false},
      // A path pattern without a drive: that directory on every drive.
      {"\\DATA\\*.*", "C:\\DATA\\F.TXT", true},
      {"\\DATA\\*.*", "A:\\DATA\\G", true},
      {"\\DATA\\*.*", "C:\\DATA\\SUB\\H.TXT", false},
      {"\\DATA\\*.TXT", "C:\\DATA\\F.DOC", false},
      // A path that names nothing is still compared, as a directory.
      {"C:\\NOWHERE", "C:\\NOWHERE\\F.TXT", true},
      {"C:\\NOWHERE", "C:\\NOWHERE", false},
      // The wildcard comparison: "?" any character, "*" the rest, agreement when either text ends.
      {"AB?.TXT", "C:\\AB.TXT", true},
      {"AB?.TXT", "C:\\ABC.TXT", true},
      {"AB?.TXT", "C:\\ABCD.TXT", true},
      {"A?C.*", "C:\\ABC.X", true},
      {"A?C.*", "C:\\ADD.X", false},
      {"A*C.*", "C:\\AXYZ.Q", true},
      {"*.T?T", "C:\\F.TXT", true},
      {"*.T?T", "C:\\F.DOC", false},
      {"*.*", "C:\\NOEXT", true},
      // Exact comparison, case included.
      {"*.exe", "C:\\X.EXE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " against " + c.path);
    fstest::ExclusionList list({c.pattern});
    EXPECT_EQ(is_excluded(c.path), c.excluded);
  }
}

TEST_F(Selection, TheListEndsAtItsFirstEmptyPattern) {
  fstest::ExclusionList list({"*.TMP", "", "*.TXT"});
  EXPECT_TRUE(is_excluded("C:\\A.TMP"));
  EXPECT_FALSE(is_excluded("C:\\A.TXT"));
  fstest::ExclusionList defaults({"*.EXE", "*.COM", "*.SYS"});
  EXPECT_TRUE(is_excluded("C:\\DOS\\KEYB.COM"));
  EXPECT_TRUE(is_excluded("C:\\CONFIG.SYS"));
  EXPECT_FALSE(is_excluded("C:\\AUTOEXEC.BAT"));
  configRoot = nullptr;
  EXPECT_FALSE(is_excluded("C:\\X.EXE"));
}

TEST_F(Selection, CompletingSourceEntries) {
  ASSERT_EQ(machine::eject('A'), 0);
  int prompts = 0;
  dos::detail::set_critical_error_handler([&](char, int, bool) {
    ++prompts;
    return dos::detail::CriticalAnswer::fail;
  });
  // A directory of 78 characters: "\*.*" would make it 82.
  std::string long_directory = "C:";
  for (int i = 0; i < 8; ++i) {
    long_directory += "\\DIRECTRY";
    ASSERT_EQ(dos::_mkdir(long_directory.c_str()), 0) << long_directory;
  }
  long_directory += "\\ABC";
  ASSERT_EQ(dos::_mkdir(long_directory.c_str()), 0);
  ASSERT_EQ(long_directory.size(), 78u);
  struct Case {
    std::string entry;
    int result;
    std::string completed;
  };
  const Case cases[] = {
      {"C:\\", 1, "C:\\*.*"},
      {"C:\\DATA", 1, "C:\\DATA\\*.*"},
      {"C:\\DATA\\*.TXT", 1, "C:\\DATA\\*.TXT"},
      {"C:\\DATA\\REPORT.?XT", 1, "C:\\DATA\\REPORT.?XT"},
      {"C:\\AUTOEXEC.BAT", 1, "C:\\AUTOEXEC.BAT"},
      {"C:\\HIDDEN.SYS", 1, "C:\\HIDDEN.SYS"},
      {"C:\\NOTHING", 1, "C:\\NOTHING"},  // the walk finds nothing and the caller says so
      {"A:\\", 1, "A:\\*.*"},
      {"A:\\*.*", 1, "A:\\*.*"},
      {"A:\\DATA", -1, "A:\\DATA"},  // no diskette in A:
      {"Q:\\DATA", -1, "Q:\\DATA"},  // no such drive
      {long_directory, 1, long_directory},  // "\*.*" would pass 79 characters: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    char entry[80];
    std::snprintf(entry, sizeof entry, "%s", c.entry.c_str());
    EXPECT_EQ(complete_source_spec(entry), c.result);
    EXPECT_STREQ(entry, c.completed.c_str());
  }
  EXPECT_EQ(prompts, 0);
  dos::detail::set_critical_error_handler(nullptr);
}

TEST_F(Selection, UpcaseLeavesAllButLettersAlone) {
  char text[] = "abc.xyz 09-_~\\*? \xE4\xFC{}";
  upcase_in_place(text);
  EXPECT_STREQ(text, "ABC.XYZ 09-_~\\*? \xE4\xFC{}");
}

TEST_F(Selection, PathsOfAWalkLevel) {
  PathText out;
  ASSERT_TRUE(entry_path(out, "C:\\DATA\\*.TXT", "F.TXT"));
  EXPECT_STREQ(out.c_str(), "C:\\DATA\\F.TXT");
  ASSERT_TRUE(entry_path(out, "C:*.*", "F.TXT"));
  EXPECT_STREQ(out.c_str(), "C:F.TXT");
  ASSERT_TRUE(subdirectory_pattern(out, "C:\\DATA\\", "KEEP.OLD", "*.TXT"));
  EXPECT_STREQ(out.c_str(), "C:\\DATA\\KEEP.OLD\\*.TXT");

  // A path that would pass 79 characters is refused, and out keeps what it held.
  std::string deep = "C:\\" + std::string(70, 'D') + "\\";
  EXPECT_FALSE(entry_path(out, (deep + "*.*").c_str(), "LONGNAME.TXT"));
  EXPECT_FALSE(subdirectory_pattern(out, deep.c_str(), "SUBDIR", "*.*"));
  EXPECT_STREQ(out.c_str(), "C:\\DATA\\KEEP.OLD\\*.TXT");

  dos::find_t entry{};
  struct Case {
    const char* name;
    unsigned attributes;
    bool walked;
  };
  const Case cases[] = {{"KEEP.OLD", dos::_A_SUBDIR, true},
                        {"HIDDEN", dos::_A_SUBDIR | dos::_A_HIDDEN, true},
                        {".", dos::_A_SUBDIR, false},
                        {"..", dos::_A_SUBDIR, false},
                        {"FILE.TXT", dos::_A_ARCH, false}};
  for (const Case& c : cases) {
    std::snprintf(entry.name, sizeof entry.name, "%s", c.name);
    entry.attrib = static_cast<char>(c.attributes);
    EXPECT_EQ(walks_into(entry), c.walked) << c.name;
  }
}

}  // namespace
