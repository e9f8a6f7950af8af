// Profile strings over INI files on a DOS drive (a host folder).
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/dos/drive.h"
#include "platform/dos/hostdir/hostdir.h"
#include "tests/win/support.h"

namespace wintest {
namespace {

// Gives each test an empty drive C: backed by a temporary folder, with C:\WINDOWS as the Windows
// directory. Tests can thus reach the same file through the profile calls and through the host's
// file system.
class WinProfile : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // The process id keeps test programs that run side by side out of each other's folders. A
    // folder left over from an earlier run with the same id is removed first.
    root = std::filesystem::temp_directory_path() / ("win_profile_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "WINDOWS");
    dos::detail::mount('C', dos::hostdir::open_folder(root.string()));
    dos::detail::reset_state('C', "\\");
    dos::detail::set_directories("C:\\WINDOWS", "C:\\");
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the drive goes before the folder it reads from, and the base
    // fixture goes last.
    dos::detail::unmount_all();
    std::filesystem::remove_all(root);
    WinTest::TearDown();
  }
  std::string host_file(const char* name) {
    // Binary mode keeps the line ends as they are on disk, so the tests can check for \r\n.
    std::ifstream in(root / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The default "none" shows up when a section, key or file is missing. Values are cut at 127
  // characters by the buffer.
  std::string get(const char* section, const char* key, const char* file, const char* def = "none") {
    char buffer[128];
    GetPrivateProfileString(section, key, def, buffer, sizeof buffer, file);
    return buffer;
  }
  std::filesystem::path root;
};

TEST_F(WinProfile, WritesSectionsAndKeysInDosTextMode) {
  ASSERT_TRUE(WritePrivateProfileString("Settings", "Window", "64 48 576 384 1", "progman.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Settings", "Other", "x", "progman.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Groups", "Group1", "C:\\WINDOWS\\MAIN.GRP", "progman.ini"));
  // The section and key differ from the first call only in case, so the old line is changed in
  // place: it keeps its position and its first spelling, and no second key appears.
  ASSERT_TRUE(WritePrivateProfileString("settings", "WINDOW", "1 2 3 4 1", "progman.ini"));
  EXPECT_EQ(host_file("WINDOWS/PROGMAN.INI"),
            "[Settings]\r\nWindow=1 2 3 4 1\r\nOther=x\r\n\r\n[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n")
      << "a name without a path lives in the Windows directory";
  EXPECT_EQ(get("SETTINGS", "window", "PROGMAN.INI"), "1 2 3 4 1");
}

TEST_F(WinProfile, ReadsKeysDefaultsNumbersAndLists) {
  // Written from the host with bare \n, spaces around a name and its value, and quotes. Reading
  // has to accept the line ends and strip the rest.
  std::ofstream(root / "APP.INI") << "; comment\n[App]\n  Name = \"quoted\" \nCount=42\nBad=x1\nNeg=-5\n[Empty]\n";
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  static const Case cases[] = {
      {"App", "Name", "quoted"}, {"app", "COUNT", "42"}, {"App", "Missing", "none"}, {"Nowhere", "Name", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(get(c.section, c.key, "C:\\APP.INI"), c.value) << c.key;
  EXPECT_EQ(GetPrivateProfileInt("App", "Count", 7, "C:\\APP.INI"), 42u);
  EXPECT_EQ(GetPrivateProfileInt("App", "Missing", 7, "C:\\APP.INI"), 7u);
  // A value that does not start with a number counts as 0; the default 7 is only for a missing
  // key.
  EXPECT_EQ(GetPrivateProfileInt("App", "Bad", 7, "C:\\APP.INI"), 0u);
  // The function returns an unsigned value, so a negative number needs the cast to come out as -5.
  EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("App", "Neg", 7, "C:\\APP.INI")), -5);
  char keys[64];
  int n = GetPrivateProfileString("App", nullptr, "", keys, sizeof keys, "C:\\APP.INI");
  // A null key lists the key names, each ended by a null: 5 + 6 + 4 + 4 = 19. Both strings are
  // built with a length, since they would otherwise stop at the first null.
  EXPECT_EQ(std::string(keys, static_cast<std::size_t>(n)), std::string("Name\0Count\0Bad\0Neg\0", 19));
  char small[4];
  // Four bytes hold three characters and the terminator, which the result does not count. The
  // quotes are gone before the cut, or the text would start with one.
  EXPECT_EQ(GetPrivateProfileString("App", "Name", "", small, sizeof small, "C:\\APP.INI"), 3);
  EXPECT_STREQ(small, "quo");
  EXPECT_EQ(get("App", "Name", "C:\\MISSING.INI"), "none") << "a missing file reads as empty";
}

TEST_F(WinProfile, DeletesKeysAndSections) {
  std::ofstream(root / "D.INI") << "[A]\nk=1\nj=2\n\n[B]\nx=3\n";
  ASSERT_TRUE(WritePrivateProfileString("A", "k", nullptr, "C:\\D.INI"));
  // Changing one key writes the whole file anew, so the untouched section B has \r\n too.
  EXPECT_EQ(host_file("D.INI"), "[A]\r\nj=2\r\n\r\n[B]\r\nx=3\r\n");
  // A null key removes the section with its header and the blank line after it.
  ASSERT_TRUE(WritePrivateProfileString("A", nullptr, nullptr, "C:\\D.INI"));
  EXPECT_EQ(host_file("D.INI"), "[B]\r\nx=3\r\n");
  // No drive Q: is mounted, so the write has nowhere to go and reports failure.
  EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", "Q:\\NODRIVE.INI"));
}

}  // namespace
}  // namespace wintest
