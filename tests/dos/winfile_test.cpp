// The Windows file calls: _lopen and friends, OpenFile's actions and search
// order, the Windows and system directories, and the system clock.
#include <ctime>

#include "tests/dos/fixture.h"

namespace {

// Drives the Windows file calls against the in-memory drives of DosTest, with files prepared and
// inspected through its put and get. The fixture only names C:\WINDOWS and C:\VRLITE as the
// Windows and program directories; a test that needs them on the drive creates them. The search
// tests add files of one name in places of rising priority, so each new file has to win over those
// already there.
class DosWinFile : public DosTest {};

TEST_F(DosWinFile, LopenFamily) {
  HFILE f = _lcreat("C:\\L.TXT", 0);
  // DOS reserves handles 0 to 4 for the standard devices, so the first file gets 5.
  ASSERT_GE(f, 5);
  EXPECT_EQ(_lwrite(f, "abcdef", 6), 6u);
  EXPECT_EQ(_llseek(f, 2, 0), 2);
  // A write of no bytes cuts the file at the current position, here 2, so "ab" is left of
  // "abcdef".
  EXPECT_EQ(_lwrite(f, "", 0), 0u);  // truncates
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(get("C:\\L.TXT"), "ab");
  f = _lopen("C:\\L.TXT", OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_GE(f, 5);
  // The first open denies writing to others, so this one fails for as long as f is open.
  EXPECT_EQ(_lopen("C:\\L.TXT", OF_WRITE), HFILE_ERROR);
  char buf[4];
  EXPECT_EQ(_lread(f, buf, 4), 2u);
  EXPECT_EQ(_lwrite(f, "x", 1), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_lclose(f), 0);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  EXPECT_EQ(_lopen("C:\\NONE.TXT", OF_READ), HFILE_ERROR);
  // Getting exactly 5 again also shows that the handles used above were given back.
  EXPECT_EQ(_lcreat("C:\\RO.TXT", 1), 5);  // read-only file, handle still writable
  EXPECT_EQ(_lwrite(5, "z", 1), 1u);
  _lclose(5);
  unsigned attributes = 0;
  dos::_dos_getfileattr("C:\\RO.TXT", &attributes);
  // The archive bit was not asked for; creating the file adds it.
  EXPECT_EQ(attributes, dos::_A_RDONLY | dos::_A_ARCH);
}

TEST_F(DosWinFile, OpenFileSearchOrderAndActions) {
  ASSERT_EQ(dos::_mkdir("C:\\WINDOWS"), 0);
  ASSERT_EQ(dos::_mkdir("C:\\WINDOWS\\SYSTEM"), 0);
  ASSERT_EQ(dos::_mkdir("C:\\VRLITE"), 0);
  ASSERT_EQ(dos::_mkdir("C:\\WORK"), 0);
  ASSERT_EQ(dos::_chdir("C:\\WORK"), 0);
  ASSERT_TRUE(put("C:\\VRLITE\\A.INF", "program"));
  ASSERT_TRUE(put("C:\\WINDOWS\\SYSTEM\\A.INF", "system"));
  OFSTRUCT of;
  // The system directory is searched before the program directory, so of the two files present the
  // system one is found.
  HFILE f = OpenFile("A.INF", &of, OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\SYSTEM\\A.INF");
  EXPECT_EQ(of.fFixedDisk, 1);
  _lclose(f);
  ASSERT_TRUE(put("C:\\WINDOWS\\A.INF", "windows"));
  // The Windows directory comes before the system directory, and the lower-case name finds the
  // file too.
  EXPECT_NE(OpenFile("a.inf", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\A.INF");
  ASSERT_TRUE(put("C:\\WORK\\A.INF", "here"));
  EXPECT_NE(OpenFile("A.INF", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\WORK\\A.INF");
  // Only the program directory has B.INF.
  ASSERT_TRUE(put("C:\\VRLITE\\B.INF", "b"));
  EXPECT_NE(OpenFile("B.INF", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\VRLITE\\B.INF");
  // A name with a path is not searched for.
  EXPECT_EQ(OpenFile("\\B.INF", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, dos::ERROR_FILE_NOT_FOUND);
  // OF_PARSE only builds the full name, so \WORK\X need not exist: ".." leads to the root, and
  // "x\.." cancels out.
  EXPECT_EQ(OpenFile("..\\x\\..\\new.txt", &of, OF_PARSE), 0);
  EXPECT_STREQ(of.szPathName, "C:\\NEW.TXT");
  // Creating does not search; the file goes into the current directory.
  f = OpenFile("NEW.TXT", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\WORK\\NEW.TXT");
  _lclose(f);
  EXPECT_EQ(OpenFile("C:\\WORK\\NEW.TXT", &of, OF_DELETE), 1);
  EXPECT_EQ(OpenFile("C:\\WORK\\NEW.TXT", &of, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(OpenFile("A:\\X", &of, OF_PARSE), 0);
  // Drive A: is mounted as removable, and this is known without X existing.
  EXPECT_EQ(of.fFixedDisk, 0);
}

// After the program directory come the directories of the environment's PATH,
// in their order; a directory of PATH that does not exist is passed over.
TEST_F(DosWinFile, OpenFileLastSearchesAlongPath) {
  ASSERT_EQ(dos::_mkdir("C:\\DOS"), 0);
  ASSERT_EQ(dos::_mkdir("C:\\TOOLS"), 0);
  ASSERT_TRUE(put("C:\\TOOLS\\SETUP.INF", "tools"));
  OFSTRUCT of;
  EXPECT_EQ(OpenFile("SETUP.INF", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_EQ(dos::getenv("PATH"), nullptr);
  // The empty element between the two semicolons is passed over like the missing directory.
  dos::detail::set_search_path("C:\\NONE;;C:\\DOS;C:\\TOOLS");
  // The variable's name is looked up without regard to case.
  EXPECT_STREQ(dos::getenv("path"), "C:\\NONE;;C:\\DOS;C:\\TOOLS");
  EXPECT_NE(OpenFile("SETUP.INF", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\TOOLS\\SETUP.INF");
  ASSERT_TRUE(put("C:\\DOS\\SETUP.INF", "dos"));
  EXPECT_NE(OpenFile("SETUP.INF", &of, OF_EXIST), HFILE_ERROR);
  EXPECT_STREQ(of.szPathName, "C:\\DOS\\SETUP.INF");
  // An empty path ends this part of the search, though both files still exist.
  dos::detail::set_search_path("");
  EXPECT_EQ(OpenFile("SETUP.INF", &of, OF_EXIST), HFILE_ERROR);
}

TEST_F(DosWinFile, WindowsDirectoriesAndClock) {
  char buf[64];
  // On success the length excludes the terminator, 10 for "C:\WINDOWS"; the size reported for a
  // short buffer includes it, hence 11 below.
  EXPECT_EQ(GetWindowsDirectory(buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "C:\\WINDOWS");
  EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), 17u);
  EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM");
  EXPECT_EQ(GetWindowsDirectory(buf, 5), 11u);  // too small: the size needed
  dos::dosdate_t d;
  dos::dostime_t t;
  dos::_dos_getdate(&d);
  dos::_dos_gettime(&t);
  std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  EXPECT_EQ(d.year, local.tm_year + 1900);
  EXPECT_EQ(d.month, local.tm_mon + 1);
  EXPECT_LT(t.hour, 24);
  DWORD t1 = GetTickCount(), t2 = GetTickCount();
  // Both calls may fall within one tick, so equal values are accepted.
  EXPECT_GE(t2, t1);
}

}  // namespace
